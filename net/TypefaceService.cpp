#include "net/TypefaceService.h"

#include "raster/SealSizes.h"
#include "net/ShopAddress.h"
#include "net/ShopProtocol.h"
#include "net/UrlEncoding.h"

#include <QBuffer>
#include <QImageReader>

namespace velisto::net {

namespace proto = velisto::shop;

QByteArray typefaceRequestTarget(const TypefaceQuery &q)
{
    const bool square = seal::isSquareLabel(q.sizeLabel);
    const QByteArray size = seal::sizeValueText(q.sizeLabel).toLatin1();
    QByteArray t = square ? proto::kTypefaceSquarePath : proto::kTypefaceRoundPath;
    t += QByteArray("?") + proto::kKeyFamilyName + '=' + urlEncodeName(q.familyName);
    t += QByteArray("&") + proto::kKeyGivenName + '=' + urlEncodeName(q.givenName);
    t += QByteArray("&") + proto::kKeyDirection + '=' + q.directionCode.toUtf8();
    t += QByteArray("&") + proto::kKeyTypeface + '=' + q.typefaceCode.toUtf8();
    t += QByteArray("&") + proto::kKeySize + '=' + size;
    return t;
}

QByteArray typefaceRequestUrl(const QString &hostWithPort, const TypefaceQuery &query)
{
    return typefaceBaseUrl(hostWithPort).toUtf8() + typefaceRequestTarget(query);
}

QList<QPair<QByteArray, QByteArray>> typefaceHeaderFields()
{
    return {{"User-Agent", proto::kTypefaceUserAgent},
            {"Connection", proto::kTypefaceConnection},
            {"Content-Type", proto::kTypefaceContentType},
            {"Pragma", proto::kTypefacePragma}};
}

TypefaceImage decodeTypefaceBody(const QByteArray &body)
{
    TypefaceImage result;
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        result.outcome = TypefaceImage::Outcome::Undecodable;
        result.errorText = reader.errorString();
        return result;
    }
    result.outcome = TypefaceImage::Outcome::Picture;
    result.image = picture.convertToFormat(QImage::Format_RGBA8888);
    return result;
}

TypefaceImage fetchTypefaceImage(BlockingHttpClient &client, const QByteArray &url, int timeoutMs)
{
    RequestPolicy policy;
    policy.timeoutMs = timeoutMs;
    policy.followRedirects = false;
    policy.headers = typefaceHeaderFields();

    const HttpResult http = client.get(QUrl::fromEncoded(url), policy);
    if (!http.isSuccess()) {
        TypefaceImage failed;
        failed.outcome = TypefaceImage::Outcome::RequestFailed;
        failed.status = http.status;
        failed.errorText = !http.errorText.isEmpty()
            ? http.errorText
            : QStringLiteral("HTTP status %1").arg(http.status);
        return failed;
    }
    TypefaceImage result = decodeTypefaceBody(http.body);
    result.status = http.status;
    return result;
}

} // namespace velisto::net
