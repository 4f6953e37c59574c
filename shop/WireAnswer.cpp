/*
 * Turns a shop reply into the Beast response that goes on the wire. Status, content type and
 * headers are copied; a non-empty text body is compressed with brotli or gzip when the
 * Accept-Encoding field takes that coding, and a compressor that fails leaves the body plain.
 * Every answer closes its connection, and a HEAD answer keeps its GET's length without the body.
 * Transfer-Encoding fields are split into lower-case coding names.
 */
#include "shop/WireAnswer.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <optional>

namespace velisto::shopserver {

namespace {

std::optional<std::string> gzip(const QByteArray &in)
{
    z_stream z{};
    // Window bits 15 + 16 select a gzip header and trailer around the 32 KB window, not the zlib
    // wrapper.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound sizes the buffer so one Z_FINISH call can finish; a short buffer would return
    // Z_OK, and the gzip step would then give nothing.
    std::string out(deflateBound(&z, uLong(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    const auto written = z.total_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        return std::nullopt;
    // Shrinks the bound-sized buffer to the bytes actually written.
    out.resize(written);
    return out;
}

std::optional<std::string> brotli(const QByteArray &in)
{
    // A zero bound means the input is too large for brotli.
    std::size_t size = BrotliEncoderMaxCompressedSize(std::size_t(in.size()));
    if (size == 0)
        return std::nullopt;
    std::string out(size, '\0');
    // Quality 5 in text mode; `size` goes in as the room and comes back as the bytes written.
    if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, std::size_t(in.size()),
                               reinterpret_cast<const std::uint8_t *>(in.constData()), &size,
                               reinterpret_cast<std::uint8_t *>(out.data())))
        return std::nullopt;
    out.resize(size);
    return out;
}

// Whether an Accept-Encoding field takes the coding (a "q=0" refuses it).
bool accepts(std::string_view acceptEncoding, std::string_view coding)
{
    const QList<QByteArray> items = QByteArray(acceptEncoding.data(), qsizetype(acceptEncoding.size())).split(',');
    for (const QByteArray &item : items) {
        const QList<QByteArray> parts = item.split(';');
        // The first item whose coding matches decides: "gzip;q=0, br" takes br and refuses gzip.
        if (parts.first().trimmed().toLower() != QByteArray(coding.data(), qsizetype(coding.size())))
            continue;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray p = parts[i].trimmed().toLower();
            // A q value that does not parse reads as 0 and refuses the coding.
            if (p.startsWith("q=") && p.mid(2).toDouble() <= 0)
                return false;
        }
        return true;
    }
    return false;
}

} // namespace

std::shared_ptr<WireReply> wireReply(ShopReply reply, std::string_view acceptEncoding, bool headOnly)
{
    auto wire = std::make_shared<WireReply>();
    auto &res = wire->response;
    res.version(11);
    res.result(unsigned(reply.status));
    res.set(http::field::content_type, reply.contentType.toStdString());
    for (const auto &[name, value] : reply.headers)
        res.insert(name.toStdString(), value.toStdString());
    wire->shopBodySize = reply.body.size();
    wire->cause = reply.cause;
    // Text goes compressed to a client that takes it.
    std::optional<std::string> packed;
    if (reply.contentType.startsWith("text/") && !reply.body.isEmpty()) {
        // Brotli wins; when it is refused or fails, `packed` stays empty and gzip is tried.
        if (accepts(acceptEncoding, "br") && (packed = brotli(reply.body)))
            res.set(http::field::content_encoding, "br");
        else if (accepts(acceptEncoding, "gzip") && (packed = gzip(reply.body)))
            res.set(http::field::content_encoding, "gzip");
    }
    res.body() = packed ? std::move(*packed) : reply.body.toStdString();
    // One request per connection: what is left of a refused body is never
    // read as a next request, and no idle connection waits for one.
    res.keep_alive(false);
    // Sets Content-Length from the full body before a HEAD answer clears it.
    res.prepare_payload();
    if (headOnly) {
        const std::size_t length = res.body().size();
        res.body().clear();
        // Restores the length its GET would carry, since the body is now empty.
        res.content_length(length);
    }
    return wire;
}

ShopReply plainText(int status, const char *text)
{
    return {status, "text/plain; charset=utf-8", QByteArray(text) + '\n', {}, {}};
}

std::vector<std::string> transferCodings(const http::fields &fields)
{
    std::vector<std::string> codings;
    const auto [from, to] = fields.equal_range(http::field::transfer_encoding);
    for (auto it = from; it != to; ++it) {
        const auto value = it->value();
        for (const QByteArray &item : QByteArray(value.data(), qsizetype(value.size())).split(','))
            codings.push_back(item.split(';').first().trimmed().toLower().toStdString());
    }
    return codings;
}

} // namespace velisto::shopserver
