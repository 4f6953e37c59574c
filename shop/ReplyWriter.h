#pragma once
// The answer to a connection's request: at most so many bytes of answers
// wait for slow clients (past the bound an answer gives way to a short
// 503), each answer is logged and must be taken within the reply deadline;
// then the connection closes, or lingers when the answer is a refusal sent
// while the client may still be sending its request.
#include "shop/HttpConnection.h"
#include "shop/WireAnswer.h"

#include <QString>

#include <memory>

namespace velisto::shopserver {

// `cause` (when given) is logged in place of the answer's own.
void answer(const Connection &c, std::shared_ptr<WireReply> wire, const QString &cause = {});

// A refusal the server gives itself, before the request was read whole.
void refuse(const Connection &c, int status, const char *text);

// The refusal of a server that has too much in hand: 503, when to ask
// again, and the busy text.
std::shared_ptr<WireReply> busy(const HttpConnection &c);

} // namespace velisto::shopserver
