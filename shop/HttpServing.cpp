/*
 * Holds the state that all connections share: the service, the limits, the log callback, the body
 * and reply budgets sized from those limits, and the lanes. It also formats one log line per
 * request.
 */
#include "shop/HttpServing.h"

#include <QDateTime>

namespace velisto::shopserver {

namespace {

QString fromStd(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

} // namespace

HttpServing::HttpServing(ShopService &s, HttpLimits l, ShopHttpServer::LogLine lg)
    : service(s), limits(l), log(std::move(lg)), heldBodies(l.heldBodyBytes), heldReplies(l.heldReplyBytes),
      lanes(l)
{
}

void HttpServing::logRequest(const std::string &client, std::string_view method, std::string_view target,
                             int status, qint64 bodySize, const QString &cause) const
{
    log(QDateTime::currentDateTimeUtc().toString(Qt::ISODate) + QLatin1Char(' ') + fromStd(client)
        + QLatin1Char(' ') + (method.empty() ? QStringLiteral("-") : fromStd(method)) + QLatin1Char(' ')
        + (target.empty() ? QStringLiteral("-") : fromStd(target)) + QLatin1Char(' ') + QString::number(status)
        + QLatin1Char(' ') + QString::number(bodySize) + (cause.isEmpty() ? QString() : QLatin1Char(' ') + cause));
}

} // namespace velisto::shopserver
