/*
 * Builds the GET request for the shop's typeface picture and turns the answer into a
 * TypefaceImage. typefaceRequestTarget and typefaceRequestUrl assemble the address, and
 * typefaceRequestPolicy bundles the fixed header fields, the time limits and the body cap.
 * fetchTypefaceImage sends the request through the caller's BlockingHttpClient. A failed exchange
 * becomes RequestFailed, and a successful body goes to decodeTypefaceBody, which reads it through
 * the picture guard.
 */
#include "net/TypefaceService.h"

#include "raster/SealSizes.h"
#include "net/HttpText.h"
#include "net/ShopAddress.h"
#include "net/ShopProtocol.h"
#include "net/UrlEncoding.h"
#include "raster/PictureGuard.h"

#include <QBuffer>
#include <QImageReader>

namespace velisto::net {

namespace proto = velisto::shop;

QByteArray typefaceRequestTarget(const TypefaceQuery &q)
{
    // The size label alone decides between the round and the square service path, and the same
    // label supplies the size value.
    const bool square = seal::isSquareLabel(q.sizeLabel);
    const QByteArray size = seal::sizeValueText(q.sizeLabel).toLatin1();
    QByteArray t = square ? proto::kTypefaceSquarePath : proto::kTypefaceRoundPath;
    // Only the two names are percent-encoded, with the name character set: a space becomes "+" and
    // each byte of a kanji's UTF-8 form becomes %XX. The direction and typeface codes are appended
    // as plain UTF-8.
    t += QByteArray("?") + proto::kKeyFamilyName + '=' + urlEncodeName(q.familyName);
    t += QByteArray("&") + proto::kKeyGivenName + '=' + urlEncodeName(q.givenName);
    t += QByteArray("&") + proto::kKeyDirection + '=' + q.directionCode.toUtf8();
    t += QByteArray("&") + proto::kKeyTypeface + '=' + q.typefaceCode.toUtf8();
    t += QByteArray("&") + proto::kKeySize + '=' + size;
    return t;
}

QByteArray typefaceRequestUrl(const QString &hostWithPort, const TypefaceQuery &query)
{
    // The target is appended with no separator, so the base URL has to end in "/".
    return typefaceBaseUrl(hostWithPort).toUtf8() + typefaceRequestTarget(query);
}

QList<QPair<QByteArray, QByteArray>> typefaceHeaderFields()
{
    return {{"User-Agent", proto::kTypefaceUserAgent},
            {"Connection", proto::kTypefaceConnection},
            {"Content-Type", proto::kTypefaceContentType},
            {"Pragma", proto::kTypefacePragma}};
}

RequestPolicy typefaceRequestPolicy()
{
    RequestPolicy policy;
    // The same 60000 ms serves as the silence limit and as the deadline for the whole exchange.
    policy.timeoutMs = shop::kRequestTimeoutMs;
    policy.deadlineMs = shop::kRequestTimeoutMs;
    // The cap is 4 << 20 = 4,194,304 bytes.
    policy.maxBodyBytes = kTypefaceBodyLimit;
    // A redirect is not followed, so it ends as a failed request rather than a picture.
    policy.followRedirects = false;
    policy.headers = typefaceHeaderFields();
    return policy;
}

TypefaceImage decodeTypefaceBody(const QByteArray &body)
{
    TypefaceImage result;
    QBuffer buffer;
    buffer.setData(body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The guard reads the picture's size from its header before it decodes anything, and its
    // verdict picks the outcome below.
    GuardedPicture read = readDesignPicture(reader);
    // Refused carries no error text; only Unreadable passes on the decoder's message.
    switch (read.verdict) {
    case GuardedPicture::Verdict::Accepted:
        result.outcome = TypefaceImage::Outcome::Picture;
        result.image = std::move(read.picture);
        break;
    case GuardedPicture::Verdict::Refused:
        result.outcome = TypefaceImage::Outcome::Refused;
        break;
    case GuardedPicture::Verdict::Unreadable:
        result.outcome = TypefaceImage::Outcome::Undecodable;
        result.errorText = read.errorText;
        break;
    }
    return result;
}

TypefaceImage fetchTypefaceImage(BlockingHttpClient &client, const QByteArray &url,
                                 const RequestPolicy &policy)
{
    // The URL bytes are already percent-encoded, so they are parsed as encoded and not encoded a
    // second time.
    const HttpResult http = client.get(QUrl::fromEncoded(url), policy);
    if (!http.isSuccess()) {
        TypefaceImage failed;
        failed.outcome = TypefaceImage::Outcome::RequestFailed;
        failed.status = http.status;
        // The client's own error text wins; when it is empty, a text is built from the status.
        failed.errorText = !http.errorText.isEmpty()
            ? http.errorText
            : returnedErrorText(QStringLiteral("サーバー"), http.status);
        // The body is read for the service's reason only when a response arrived.
        if (http.responded)
            failed.reason = bodyReason(http.body);
        return failed;
    }
    TypefaceImage result = decodeTypefaceBody(http.body);
    // The status is kept for success and for an undecodable body alike.
    result.status = http.status;
    return result;
}

TypefaceImage fetchTypefaceImage(BlockingHttpClient &client, const QByteArray &url, int timeoutMs)
{
    // Only the two time limits are overridden. For example, timeoutMs 5000 gives 5000 for both,
    // and the headers, the cap and the redirect rule stay as they are.
    RequestPolicy policy = typefaceRequestPolicy();
    policy.timeoutMs = timeoutMs;
    policy.deadlineMs = timeoutMs;
    return fetchTypefaceImage(client, url, policy);
}

} // namespace velisto::net
