#pragma once
// Query strings and form bodies in application/x-www-form-urlencoded form:
// pairs separated by "&", key and value by "=", "+" for a space and %XX for
// any byte.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace velisto::shopserver {

class FormData {
public:
    FormData() = default;
    static FormData parse(const QByteArray &encoded);

    bool contains(const QByteArray &key) const;
    // The first value of the key as bytes (empty when absent).
    QByteArray bytes(const QByteArray &key) const;
    // The first value as text: UTF-8, or Shift_JIS when the bytes are no valid UTF-8.
    QString text(const QByteArray &key) const;
    bool isEmpty() const { return pairs_.isEmpty(); }
    const QList<QPair<QByteArray, QByteArray>> &pairs() const { return pairs_; }

private:
    QList<QPair<QByteArray, QByteArray>> pairs_;
};

// "+" to space, then every %XX to its byte (a malformed escape stays as it is).
QByteArray formDecode(const QByteArray &encoded);

// Text from bytes that a browser or the application sent: UTF-8 when valid,
// Shift_JIS otherwise.
QString decodeSubmittedText(const QByteArray &bytes);

} // namespace velisto::shopserver
