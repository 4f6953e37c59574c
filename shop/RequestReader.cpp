#include "shop/RequestReader.h"

#include "shop/HeadLines.h"
#include "shop/LaneTurn.h"
#include "shop/ReplyWriter.h"

#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <memory>
#include <optional>

namespace velisto::shopserver {

namespace beast = boost::beast;

namespace {

using Parser = http::request_parser<http::string_body>;

struct Refusal {
    int status;
    const char *text;
};

// What a parsed head is refused for, if anything.
std::optional<Refusal> headRefusal(const Parser &parser, const HttpLimits &limits)
{
    const auto &req = parser.get();
    if (std::size_t(std::distance(req.begin(), req.end())) > limits.headerFields)
        return Refusal{431, "request header too large"};
    // A transfer coding frames only an HTTP/1.1 body: an HTTP/1.0 request
    // with one is framed wrongly, whatever it says.
    if (req.version() < 11 && req.count(http::field::transfer_encoding) > 0)
        return Refusal{400, "Transfer-Encoding in an HTTP/1.0 request"};
    // An HTTP/1.1 request names its host, once.
    const std::size_t hosts = req.count(http::field::host);
    if (hosts > 1 || (hosts == 0 && req.version() >= 11))
        return Refusal{400, "one Host field is needed"};
    // A body's length is either declared or chunked, the chunked coding
    // last and once; the shop decodes no other coding.
    if (req.count(http::field::transfer_encoding) > 0) {
        const auto codings = transferCodings(req.base());
        if (!parser.chunked() || codings.empty() || codings.back() != "chunked"
            || std::count(codings.begin(), codings.end(), "chunked") != 1)
            return Refusal{400, "the last transfer coding must be chunked"};
        if (codings.size() > 1)
            return Refusal{501, "only the chunked transfer coding is understood"};
    }
    return std::nullopt;
}

QByteArray bytesOf(beast::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }

class RequestReader : public std::enable_shared_from_this<RequestReader> {
public:
    explicit RequestReader(Connection c) : c_(std::move(c))
    {
        parser_.header_limit(limits().headerBytes);
        parser_.body_limit(limits().bodyBytes);
    }

    // The head's lines are looked at as they come, before the parser reads
    // them: the parser would take a folded line.
    void readHead()
    {
        switch (headLines_.read(received())) {
        case HeadLines::Verdict::Folded:
            c_->state.requestLineSays(received());
            return refuse(c_, 400, "a header line begins with white space (obs-fold)");
        case HeadLines::Verdict::Whole:
            return parse();
        case HeadLines::Verdict::Incomplete:
            break;
        }
        // Past the bound the parser says so.
        if (buffer_.size() >= limits().headerBytes)
            return parse();
        c_->stream.async_read_some(buffer_.prepare(16 * 1024), [self = shared_from_this()](
                                                                   boost::system::error_code ec, std::size_t n) {
            self->buffer_.commit(n);
            if (ec == beast::error::timeout)
                return self->failed(ec);
            if (ec) // the parser reads the end (or the failure) again and tells it apart
                return self->buffer_.size() == 0 ? self->c_->close() : self->parse();
            self->readHead();
        });
    }

private:
    const HttpLimits &limits() const { return c_->serving.limits; }

    std::string_view received() const
    {
        const auto seen = buffer_.cdata();
        return {static_cast<const char *>(seen.data()), seen.size()};
    }

    // Reads on with the parser, as far as the client has come: its head, or
    // (the head taken) the rest of its request.
    void parse()
    {
        auto next = beast::bind_front_handler(&RequestReader::parsed, shared_from_this());
        if (c_->state.stage() == ConnectionState::Stage::Head)
            http::async_read_header(c_->stream, buffer_, parser_, std::move(next));
        else
            http::async_read(c_->stream, buffer_, parser_, std::move(next));
    }

    void parsed(boost::system::error_code ec, std::size_t)
    {
        if (ec)
            return failed(ec);
        if (c_->state.stage() == ConnectionState::Stage::Head)
            return takeHead();
        handOn();
    }

    void takeHead()
    {
        const auto &req = parser_.get();
        c_->state.headRead(std::string(req.method_string()), std::string(req.target()),
                           req.method() == http::verb::head);
        if (const auto refusal = headRefusal(parser_, limits()))
            return refuse(c_, refusal->status, refusal->text);
        if (parser_.is_done())
            return handOn();
        // The bodies held at once share one budget (a chunked one counts as
        // the largest body may be): past it a body is refused before it is read.
        const std::uint64_t body = parser_.content_length().value_or(limits().bodyBytes);
        if (!c_->body.take(c_->serving.heldBodies, body))
            return answer(c_, busy(*c_), QStringLiteral("bodies held past %1 bytes").arg(limits().heldBodyBytes));
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            http::async_write(c_->stream, *go,
                              [self = shared_from_this(), go](boost::system::error_code e, std::size_t) {
                                  if (e)
                                      return self->c_->close();
                                  self->parse();
                              });
            return;
        }
        parse();
    }

    void failed(boost::system::error_code ec)
    {
        // A request the parser refused is still a HEAD when its request line
        // (parsed, or still in the buffer) says so: its refusal carries no
        // body either.
        if (!parser_.get().method_string().empty())
            c_->state.methodSays(parser_.get().method() == http::verb::head);
        else
            c_->state.requestLineSays(received());
        if (ec == http::error::header_limit)
            return refuse(c_, 431, "request header too large");
        if (ec == http::error::body_limit)
            return refuse(c_, 413, "request body too large");
        if (ec == beast::error::timeout) {
            // The stream has closed the connection: past the deadline there is
            // nothing more to say.
            c_->logRequest(408, 0);
            return;
        }
        // The client went away before a request (or half way through one).
        if (ec == http::error::end_of_stream
            || ec.category() != http::make_error_code(http::error::bad_target).category())
            return c_->close();
        if (ec == http::error::partial_message)
            return refuse(c_, 400, "incomplete request");
        refuse(c_, 400, "bad request");
    }

    // The whole request, as the shop service takes it, to its lane.
    void handOn()
    {
        auto &req = parser_.get();
        ShopRequest r;
        r.method = QByteArray::fromStdString(c_->state.method());
        const QByteArray target = QByteArray::fromStdString(c_->state.target());
        const qsizetype question = target.indexOf('?');
        r.path = question < 0 ? target : target.left(question);
        if (r.path.startsWith('/'))
            r.path.remove(0, 1);
        r.query = question < 0 ? QByteArray() : target.mid(question + 1);
        r.contentType = bytesOf(req[http::field::content_type]);
        r.cookie = bytesOf(req[http::field::cookie]);
        r.body = QByteArray::fromStdString(req.body());
        // What the parser and the reads held goes now; the copy is the body held.
        std::string().swap(req.body());
        buffer_.clear();
        buffer_.shrink_to_fit();
        c_->state.requestWhole();
        takeLane(c_, std::move(r), std::string(req[http::field::accept_encoding]));
    }

    const Connection c_;
    beast::flat_buffer buffer_;
    Parser parser_;
    HeadLines headLines_;
};

} // namespace

void readRequest(Connection c)
{
    // The deadline of the whole request runs from here.
    c->stream.expires_after(c->serving.limits.requestDeadline);
    std::make_shared<RequestReader>(std::move(c))->readHead();
}

} // namespace velisto::shopserver
