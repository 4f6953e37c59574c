/*
 * Issues and checks form keys, each a random 16-byte nonce followed by the first 16 bytes of its
 * HMAC-SHA256 under a 32-byte secret, written as hexadecimal. The constructor makes the secret
 * file when it is missing and then reads it back. If either step fails, the secret stays empty and
 * isReady is false, so isIssued refuses every key. The secret is written to a temporary file that
 * is synced, renamed into place and followed by a sync of its folder.
 */
#include "shop/FormKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velisto::shopserver {

namespace {

constexpr char kSecretName[] = "form-secret";
constexpr qsizetype kSecretBytes = 32;
constexpr qsizetype kNonceBytes = 16;
constexpr qsizetype kMacBytes = 16;

QString errnoText(int code) { return QString::fromStdString(std::generic_category().message(code)); }

QByteArray randomBytes(qsizetype count)
{
    // The generator fills whole 32-bit words, so `count` must be a multiple of 4, as 16 and 32
    // are.
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(bytes.data()),
                                         reinterpret_cast<quint32 *>(bytes.data() + count));
    return bytes;
}

// Reads the whole of a small file; empty with `failure` set when it cannot.
QByteArray readSecret(const QString &path, QString *failure)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *failure = QStringLiteral("cannot read %1: %2").arg(path, errnoText(errno));
        return {};
    }
    // One byte more than a secret is read, so a file that is too long shows up as 33 bytes rather
    // than passing as its first 32.
    QByteArray bytes(kSecretBytes + 1, '\0');
    qsizetype got = 0;
    // The loop stops at end of file or when the buffer is full, and a read cut short by a signal
    // is tried again.
    for (ssize_t n; got < bytes.size() && (n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got))) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *failure = QStringLiteral("cannot read %1: %2").arg(path, errnoText(errno));
            ::close(fd);
            return {};
        }
        got += n;
    }
    ::close(fd);
    if (got != kSecretBytes) {
        *failure = QStringLiteral("%1 is not a secret of this shop (%2 bytes, not %3)")
                       .arg(path, QString::number(got), QString::number(kSecretBytes));
        return {};
    }
    bytes.truncate(kSecretBytes);
    return bytes;
}

// Makes a new secret: written whole and synced under a name of its own,
// for its owner only, then renamed into place.
bool makeSecret(const QString &path, QString *failure)
{
    const QByteArray unfinished = QFile::encodeName(path + QStringLiteral(".tmp"));
    const QByteArray secret = randomBytes(kSecretBytes);
    int code = 0;
    // Only the first failure's errno is recorded, with EIO when errno was not set. A later error,
    // such as one from close after a failed write, cannot replace it.
    const auto step = [&code](bool done) {
        if (!done && code == 0)
            code = errno != 0 ? errno : EIO;
        return done;
    };
    // Cleared so that the errno kept by step comes from these calls.
    errno = 0;
    const int fd = ::open(unfinished.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (step(fd >= 0)) {
        // A file left from an earlier try keeps the mode it had: set it here.
        step(::fchmod(fd, 0600) == 0)
            && step(::write(fd, secret.constData(), std::size_t(secret.size())) == secret.size())
            && step(::fsync(fd) == 0);
        step(::close(fd) == 0);
    }
    // The file is renamed into place only when every write step succeeded, so the secret's path
    // never names a partial file.
    if (code == 0)
        step(::rename(unfinished.constData(), QFile::encodeName(path).constData()) == 0);
    if (code == 0) {
        // Syncing the folder makes the rename itself last.
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (step(dir >= 0)) {
            step(::fsync(dir) == 0);
            ::close(dir);
        }
    }
    if (code == 0)
        return true;
    ::unlink(unfinished.constData());
    *failure = QStringLiteral("cannot write %1: %2").arg(path, errnoText(code));
    return false;
}

// Only lowercase digits are accepted, as QByteArray::toHex writes them, so a key written in
// uppercase is not recognised.
int hexValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    return -1;
}

} // namespace

QString FormKeys::secretPath(const QString &dataDir)
{
    return QDir(dataDir).absoluteFilePath(QLatin1String(kSecretName));
}

FormKeys::FormKeys(const QString &dataDir)
{
    const QString path = secretPath(dataDir);
    // The secret is only made when the file is missing. An existing file that is malformed is
    // reported by readSecret and is never replaced.
    if (!QFile::exists(path) && !makeSecret(path, &openError_))
        return;
    secret_ = readSecret(path, &openError_);
}

QByteArray FormKeys::mac(const QByteArray &nonce) const
{
    // Truncated to its first 16 bytes.
    return QMessageAuthenticationCode::hash(nonce, secret_, QCryptographicHash::Sha256).left(kMacBytes);
}

QString FormKeys::issue() const
{
    const QByteArray nonce = randomBytes(kNonceBytes);
    // 16 nonce bytes and 16 MAC bytes make 32 bytes, which is 64 hex digits.
    return QString::fromLatin1((nonce + mac(nonce)).toHex());
}

bool FormKeys::isIssued(const QString &key) const
{
    // Any length other than 64 characters is refused before decoding, and so is every key while
    // the secret is missing.
    if (!isReady() || key.size() != 2 * (kNonceBytes + kMacBytes))
        return false;
    QByteArray bytes(kNonceBytes + kMacBytes, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high = hexValue(key[2 * i]), low = hexValue(key[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // For example, "a3" gives 10 << 4 | 3 = 163.
        bytes[i] = char(high << 4 | low);
    }
    // The MAC is computed again from the key's own nonce and compared with its last 16 bytes.
    const QByteArray expected = mac(bytes.left(kNonceBytes));
    // Every byte compared, whichever differs.
    unsigned char differs = 0;
    for (qsizetype i = 0; i < kMacBytes; ++i)
        differs |= static_cast<unsigned char>(expected[i] ^ bytes[kNonceBytes + i]);
    return differs == 0;
}

} // namespace velisto::shopserver
