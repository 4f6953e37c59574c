#pragma once
// How a failed HTTP exchange reads in the message box.
#include <QByteArray>
#include <QString>

namespace velisto::net {

// "<who>がエラーを返しました (HTTP <status>)": who names the side that
// answered ("ショップのサーバー", a host followed by a space, ...).
QString returnedErrorText(const QString &who, int status);

// The longest reason taken from a refusal's body, in characters.
inline constexpr int kReasonLength = 200;

// The reason a server gives in the body of a refusal, as one line of plain
// text: the body read as UTF-8, line breaks and other control characters as
// spaces, runs of spaces as one, at most kReasonLength characters (a longer
// one cut, with "…"); empty when the body says nothing.
QString bodyReason(const QByteArray &body);

} // namespace velisto::net
