/*
 * Turns a password into a stored text that names its own scheme and parameters, and checks a typed
 * password against such a text. hashPassword draws a 16-byte random salt, derives 32 bytes with
 * PBKDF2-HMAC-SHA256 over kIterations rounds and joins scheme, count, salt and hash with '$'.
 * verifyPassword splits the text, recomputes with the stored count and salt, and compares the
 * results in constant time.
 */
#include "store/password.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace store {
namespace {

const QLatin1String kScheme("pbkdf2-sha256");
// Each stored text carries its own count, so changing this affects only new hashes; old ones still
// verify with their stored count.
constexpr int kIterations = 20000;

QByteArray pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
    // One block of PBKDF2-HMAC-SHA256 (RFC 8018): 32 bytes of key.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    // The block index is appended after the salt. One block suffices because 32 bytes is the
    // SHA-256 output length.
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < iterations; ++i) {
        // reset keeps the key. Each round MACs the previous round's output and XORs it into t.
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < t.size(); ++j)
            t[j] = char(t[j] ^ u[j]);
    }
    return t;
}

// Compares in time independent of where the first difference lies.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString hashPassword(const QString& plain) {
    if (plain.isEmpty())
        return {};
    // 16 bytes are filled as four 32-bit words from the system generator.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          salt.size() / int(sizeof(quint32)));
    const QByteArray hash = pbkdf2(plain.toUtf8(), salt, kIterations);
    return QStringList{kScheme, QString::number(kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(hash.toBase64())}
        .join(QLatin1Char('$'));
}

bool verifyPassword(const QString& plain, const QString& stored) {
    if (stored.isEmpty())
        return plain.isEmpty();
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // Counts that are not numbers, below 1 or above 10000000 are refused, which bounds how long
    // one check can run.
    if (!ok || iterations < 1 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    return sameBytes(pbkdf2(plain.toUtf8(), salt, iterations), expected);
}

} // namespace store
