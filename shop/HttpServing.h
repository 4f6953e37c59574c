#pragma once
// What all the connections of the shop's HTTP server share: the shop
// service, the limits, the log, the budgets of bytes held at once, the
// lanes and the stop.
#include "shop/Budget.h"
#include "shop/ServerStop.h"
#include "shop/ShopHttpServer.h"
#include "shop/ShopLanes.h"
#include "shop/ShopService.h"

#include <QString>

#include <string>
#include <string_view>

namespace velisto::shopserver {

struct HttpServing {
    HttpServing(ShopService &service, HttpLimits limits, ShopHttpServer::LogLine log);

    // One line per answered request: time, client, method, target as it came
    // (percent escapes and all; `-` for one not read), status, the shop's
    // body size. A failed request's cause follows.
    void logRequest(const std::string &client, std::string_view method, std::string_view target, int status,
                    qint64 bodySize, const QString &cause = {}) const;

    ShopService &service;
    const HttpLimits limits;
    const ShopHttpServer::LogLine log;
    // Bytes of request bodies being read or held until their answer.
    Budget heldBodies;
    // Bytes of answers being written, not yet taken by their clients.
    Budget heldReplies;
    ShopLanes lanes;
    ServerStop stop;
};

} // namespace velisto::shopserver
