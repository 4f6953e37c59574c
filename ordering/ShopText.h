#pragma once
// The shop's text answers (material list, order fragment): Shift_JIS with
// the Windows extensions of code page 932, read into lines the way a memo
// takes a text.
#include "net/BlockingHttpClient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace velisto::ordering {

// Decodes a body in code page 932 (Shift_JIS with its Windows extensions).
QString decodeShopText(const QByteArray &body);

// The lines of a text: CR, LF and CR LF each end a line; a break after the
// last line adds no empty line, and an empty text has no line.
QStringList textLines(const QString &text);

// GETs a shop text with the shop's blocking policy and returns its lines.
// A request that fails or an answer with a failure status raises the error
// for the message box.
QStringList fetchShopLines(net::BlockingHttpClient &client, const QUrl &url);

} // namespace velisto::ordering
