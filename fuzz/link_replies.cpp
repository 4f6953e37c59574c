// The link's reply framing over arbitrary chunks: the input is the bytes the
// machine sends, cut into the chunks that single receives deliver (each
// chunk is a length byte and that many bytes; a zero length is a receive that
// got nothing, a length behind the end takes what is left), read reply by
// reply with the session's ReplyReader until the machine falls silent.
//
// Invariant: no crash and no sanitizer report. Every read takes at most 1024
// bytes; it ends at its first line feed, at the 1024th byte, or when no more
// bytes came (the machine went quiet, or 500 receives passed), and holds no
// line feed before its end. What it took plus what
// it keeps for the next read is exactly what was received, in order: no byte
// is lost, doubled or invented. The reply's text is the bytes taken with the
// blanks and control bytes at both ends trimmed, one character per byte; it
// is silent exactly when no byte was taken.
#include "fuzz/FuzzSupport.h"

#include "link/ByteLink.h"
#include "link/ReplyReader.h"

#include <cstddef>
#include <cstdint>

using namespace velisto;

namespace {

constexpr int kMax = 1024;

// The machine's side: hands out one chunk per receive, nothing when done.
class ChunkLink : public link::ByteLink {
public:
    ChunkLink(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    void send(const QByteArray &) override {}
    QByteArray receive(int) override
    {
        if (at_ >= size_)
            return {};
        const std::size_t want = data_[at_++];
        const std::size_t n = std::min(want, size_ - at_);
        QByteArray chunk(reinterpret_cast<const char *>(data_ + at_), qsizetype(n));
        at_ += n;
        received += chunk;
        ++receives;
        return chunk;
    }
    void close() override {}
    bool isOpen() const override { return true; }
    bool done() const { return at_ >= size_; }

    QByteArray received; // everything delivered so far
    int receives = 0;    // receives since the counter was reset

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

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
    ChunkLink machine(data, size);
    link::ReplyReader reader;
    qsizetype taken = 0; // bytes of `received` that replies took
    for (int reads = 0;; ++reads) {
        machine.receives = 0;
        // No waits: a receive that brings nothing counts as a silent one.
        const link::Reply reply = reader.read(machine, 60000, 0, {});
        const QByteArray &received = machine.received;
        const QByteArray &kept = reader.pending();

        fuzz::check(kept.size() <= received.size() - taken, "the kept bytes were received");
        fuzz::check(received.endsWith(kept), "the kept bytes are the last ones received, in order");
        const qsizetype end = received.size() - kept.size();
        const QByteArray got = received.mid(taken, end - taken);
        taken = end;

        fuzz::check(got.size() <= kMax, "a reply of at most 1024 bytes");
        const qsizetype lf = got.indexOf('\n');
        fuzz::check(lf < 0 || lf == got.size() - 1, "a reply ends at its first line feed");
        if (lf < 0 && got.size() < kMax)
            fuzz::check(kept.isEmpty() && (machine.done() || machine.receives >= 500),
                        "a reply stops short only when nothing more came");
        fuzz::check(reply.silent == got.isEmpty(), "silent exactly when no byte was taken");
        fuzz::check(reply.text == QString::fromLatin1(trimmed(got)), "the reply is its bytes trimmed");

        if (reply.silent) {
            fuzz::check(machine.done() || machine.receives >= 500, "silence only when nothing came");
            fuzz::check(taken == received.size(), "no byte left behind");
            if (machine.done())
                break;
        }
        fuzz::check(reads <= int(size), "every read takes a byte");
    }
    return 0;
}
