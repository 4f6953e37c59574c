// The link's reply framing over arbitrary chunks: the input is the bytes the
// machine sends, cut into the chunks that single receives deliver (each
// chunk is a length byte and that many bytes; a zero length is a receive that
// got nothing, a length behind the end takes what is left). After each chunk
// the session's ReplyReader gives up every line that has ended.
//
// Invariant: no crash and no sanitizer report. Every reply takes at most 1024
// bytes and ends at its first line feed, or is 1024 bytes without one; a
// line whose line feed has not come is kept whole (fewer than 1024 bytes, no
// line feed) and given up only once it ends. What the replies took plus what
// the reader keeps is exactly what was received, in order: no byte is lost,
// doubled or invented, however the bytes were cut. The reply's text is its
// bytes with the blanks and control bytes at both ends trimmed, one
// character per byte; a reply is blank exactly when that text is empty.
#include "fuzz/FuzzSupport.h"

#include "link/ReplyReader.h"

#include <cstddef>
#include <cstdint>

using namespace velisto;

namespace {

constexpr int kMax = 1024;

QByteArray trimmed(const QByteArray &bytes)
{
    qsizetype b = 0, e = bytes.size();
    while (b < e && uchar(bytes[b]) <= ' ')
        ++b;
    while (e > b && uchar(bytes[e - 1]) <= ' ')
        --e;
    return bytes.mid(b, e - b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    link::ReplyReader reader;
    QByteArray received, taken;
    std::size_t at = 0;
    while (at < size) {
        const std::size_t want = data[at++];
        const std::size_t n = std::min(want, size - at);
        const QByteArray chunk(reinterpret_cast<const char *>(data + at), qsizetype(n));
        at += n;
        received += chunk;
        reader.feed(chunk);
        while (const std::optional<link::Reply> reply = reader.next()) {
            const QByteArray &got = reply->raw;
            fuzz::check(!got.isEmpty() && got.size() <= kMax, "a reply of 1 to 1024 bytes");
            const qsizetype lf = got.indexOf('\n');
            fuzz::check(lf == got.size() - 1 || (lf < 0 && got.size() == kMax),
                        "a reply ends at its first line feed, or is 1024 bytes without one");
            fuzz::check(reply->text == QString::fromLatin1(trimmed(got)), "the reply is its bytes trimmed");
            fuzz::check((reply->kind() == link::ReplyKind::Blank) == reply->text.isEmpty(),
                        "blank exactly when nothing is left after trimming");
            taken += got;
            fuzz::check(reader.taken() == taken.size(), "the reader counts what it gave up");
        }
        const QByteArrayView kept = reader.pending();
        fuzz::check(kept.size() < kMax && !kept.contains('\n'), "only an unended line is kept");
        fuzz::check(taken + kept.toByteArray() == received, "taken and kept are what was received, in order");
        fuzz::check(reader.fed() == received.size(), "the reader counts what it was fed");
    }
    return 0;
}
