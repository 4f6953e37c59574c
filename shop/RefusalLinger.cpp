/*
 * Keeps a refused connection open while reading and discarding what the client still sends. The
 * send side is shut and the stream's deadline is reset to the linger time. A Drain then reads 16
 * KiB at a time until a read fails, the deadline passes, or more than lingerBytes have been
 * drained, and then closes.
 */
#include "shop/RefusalLinger.h"

#include <boost/asio/buffer.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace velisto::shopserver {

namespace {

class Drain : public std::enable_shared_from_this<Drain> {
public:
    explicit Drain(Connection c) : c_(std::move(c)) {}

    void more()
    {
        // The pending read's handler holds the Drain alive between reads.
        c_->stream.async_read_some(boost::asio::buffer(bytes_), [self = shared_from_this()](
                                                                    boost::system::error_code ec, std::size_t n) {
            self->drained_ += n;
            if (ec || self->drained_ > self->c_->serving.limits.lingerBytes)
                return self->c_->close();
            self->more();
        });
    }

private:
    const Connection c_;
    std::vector<char> bytes_ = std::vector<char>(16 * 1024);
    std::uint64_t drained_ = 0;
};

} // namespace

void lingerAfterRefusal(const Connection &c)
{
    boost::system::error_code ignored;
    c->stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    c->stream.expires_after(c->serving.limits.lingerTime);
    std::make_shared<Drain>(c)->more();
}

} // namespace velisto::shopserver
