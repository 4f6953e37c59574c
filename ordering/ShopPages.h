#pragma once
// The addresses of the shop's pages at the shop host: the material list, a
// material's explanation page and the cart page.
#include <QString>
#include <QUrl>

namespace velisto::ordering {

QUrl materialListUrl(const QString &host);
// The material code goes into the query encoded as a query value.
QUrl explanationUrl(const QString &host, const QString &code);
QUrl cartUrl(const QString &host);

} // namespace velisto::ordering
