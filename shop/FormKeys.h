#pragma once
// The one-time keys of the order forms. Every order fragment carries a key
// of its own in a hidden field: a random nonce with its HMAC-SHA256 under the
// shop's secret, so that the shop knows a key it issued without keeping the
// keys it issues (a key is kept only with the order it made, in the order
// index). The secret lies in the data folder, readable by its owner only,
// so that a key issued before a restart still holds after it.
#include <QByteArray>
#include <QString>

namespace velisto::shopserver {

// The hidden field of the order fragment that carries the key.
inline constexpr char kFieldFormKey[] = "formkey";

class FormKeys {
public:
    // Reads the shop's secret from the data folder, making it first when
    // there is none.
    explicit FormKeys(const QString &dataDir);

    bool isReady() const { return !secret_.isEmpty(); }
    // Why there is no secret (the system's error), empty when there is one.
    QString openError() const { return openError_; }

    // A new key: 64 lowercase hexadecimal digits.
    QString issue() const;
    // Whether the key is one this shop issued (under its secret).
    bool isIssued(const QString &key) const;

    // Where the secret is kept.
    static QString secretPath(const QString &dataDir);

private:
    QByteArray mac(const QByteArray &nonce) const;

    QByteArray secret_;
    QString openError_;
};

} // namespace velisto::shopserver
