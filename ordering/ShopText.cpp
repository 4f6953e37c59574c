/*
 * Reads the shop's text answers. fetchShopLines GETs with the default policy and raises
 * VelistoError when no response arrives or the status is a failure. Otherwise it decodes the body
 * as code page 932 and splits it into lines.
 */
#include "ordering/ShopText.h"

#include "net/HttpText.h"
#include "net/ShopProtocol.h"
#include "platform/Platform.h"

#include <QStringDecoder>

namespace velisto::ordering {

QString decodeShopText(const QByteArray &body)
{
    // Code page 932 rather than plain Shift_JIS: the shop writes ～ and ①.
    QStringDecoder decoder("CP932");
    // Where no CP932 decoder is available, plain Shift_JIS is used instead.
    if (!decoder.isValid())
        decoder = QStringDecoder(shop::kTextEncoding);
    return decoder.decode(body);
}

QStringList textLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // CR LF counts as one break, because the LF after a CR is skipped. For example, "a\r\nb\rc\n"
    // gives "a", "b", "c", while "a\n\nb" keeps the empty middle line.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break is a line of its own; a final break adds nothing.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QStringList fetchShopLines(net::BlockingHttpClient &client, const QUrl &url)
{
    // The default policy: the shop's time-outs, redirects followed.
    const net::HttpResult r = client.get(url, net::RequestPolicy{});
    // No response at all gives the client's text, or a connection message when that text is empty.
    // A response with a failure status is reported by its status below.
    if (!r.responded)
        throw VelistoError(r.errorText.isEmpty() ? QStringLiteral("ショップのサーバーに接続できませんでした")
                                                 : r.errorText);
    if (!r.isSuccess())
        throw VelistoError(net::returnedErrorText(QStringLiteral("ショップのサーバー"), r.status));
    return textLines(decodeShopText(r.body));
}

} // namespace velisto::ordering
