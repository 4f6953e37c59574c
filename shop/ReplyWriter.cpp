#include "shop/ReplyWriter.h"

#include "shop/RefusalLinger.h"

#include <boost/beast/http/write.hpp>

namespace velisto::shopserver {

void answer(const Connection &c, std::shared_ptr<WireReply> wire, const QString &cause)
{
    c->body.release(); // whatever the answer, the body is done with
    const bool linger = c->state.stillSending();
    // What waits for slow clients is bounded: past the bound the answer
    // gives way to a short refusal (which goes out even past it).
    BudgetShare held;
    if (!held.take(c->serving.heldReplies, wire->response.body().size()) && wire->response.result_int() != 503)
        return answer(c, busy(*c),
                      QStringLiteral("answers held for clients past %1 bytes").arg(c->serving.limits.heldReplyBytes));
    c->logRequest(int(wire->response.result_int()), wire->shopBodySize, cause.isEmpty() ? wire->cause : cause);
    c->stream.expires_after(c->serving.limits.replyDeadline);
    http::async_write(c->stream, wire->response,
                      [c, wire, held = std::move(held), linger](boost::system::error_code ec, std::size_t) mutable {
                          held.release();
                          if (ec || !linger)
                              return c->close();
                          lingerAfterRefusal(c);
                      });
}

void refuse(const Connection &c, int status, const char *text)
{
    answer(c, wireReply(plainText(status, text), {}, c->state.head()));
}

std::shared_ptr<WireReply> busy(const HttpConnection &c)
{
    static const QString text = QStringLiteral("混み合っています。しばらくしてからもう一度お試しください。");
    ShopReply reply{503, "text/plain; charset=utf-8", text.toUtf8() + '\n', {}, {}};
    reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray::number(c.serving.limits.retryAfterSeconds)));
    return wireReply(reply, {}, c.state.head());
}

} // namespace velisto::shopserver
