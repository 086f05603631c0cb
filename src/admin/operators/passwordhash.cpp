/*
 * Hashes and checks operator passwords in libsodium's Argon2id string format. Stored values
 * without the "$argon2id$" prefix are compared through TdmData's unscrambling instead. One
 * process-wide cost feeds every new hash: it is set on first use from the interactive limits, and
 * tests may overwrite it. Each libsodium path first runs ensureSodium, whose one-time
 * initialisation must come before any crypto_pwhash call. passwordNeedsUpgrade reads the m= and t=
 * values back out of a stored hash and compares them with that cost.
 */
#include "admin/operators/passwordhash.h"

#include "data/dmdata.h"

#include <QRegularExpression>

#include <sodium.h>

#include <mutex>

namespace tarvik::admin {

namespace {

// A function-local static, so it is built on the first call, and a reference, so
// setPasswordCostForTests writes the very object that passwordCost reads.
PasswordCost &currentCost()
{
    static PasswordCost cost = programPasswordCost();
    return cost;
}

void ensureSodium()
{
    static std::once_flag once;
    // call_once runs sodium_init a single time even when several threads hash at once. A negative
    // result ends the program through qFatal.
    std::call_once(once, [] {
        if (sodium_init() < 0)
            qFatal("libsodium could not be initialised");
    });
}

const char *const kPrefix = "$argon2id$";

} // namespace

PasswordCost programPasswordCost()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PasswordCost passwordCost()
{
    return currentCost();
}

void setPasswordCostForTests(const PasswordCost &cost)
{
    currentCost() = cost;
}

QString hashPassword(const QString &plain)
{
    ensureSodium();
    // Trimming before hashing makes " abc " and "abc" give matching hashes, since passwordMatches
    // also trims the typed text.
    const QByteArray bytes = plain.trimmed().toUtf8();
    // crypto_pwhash_STRBYTES is the buffer size crypto_pwhash_str needs for its NUL-terminated
    // text.
    char out[crypto_pwhash_STRBYTES];
    const PasswordCost cost = passwordCost();
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), cost.passes,
                          cost.memoryBytes)
        != 0)
        qFatal("crypto_pwhash_str failed: out of memory");
    // The hash text is ASCII, so the Latin-1 conversion is exact, and passwordMatches can turn it
    // back with toLatin1.
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString &stored)
{
    // The scrambled form alternates fillers and upper-case hexadecimal digits, so it never
    // begins with this text.
    return stored.startsWith(QLatin1String(kPrefix));
}

bool passwordMatches(const QString &stored, const QString &typed)
{
    if (!isPasswordHash(stored))
        return TdmData::UnscramblePassword(stored).trimmed() == typed.trimmed();
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = typed.trimmed().toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size()))
        == 0;
}

bool passwordNeedsUpgrade(const QString &stored)
{
    if (!isPasswordHash(stored))
        return true;
    // Only ever upward: a hash stronger than the current cost stays as it is.
    static const QRegularExpression params(QStringLiteral("\\$m=(\\d+),t=(\\d+),"));
    const QRegularExpressionMatch m = params.match(stored);
    // A prefixed value whose m= and t= cannot be read is rewritten as well.
    if (!m.hasMatch())
        return true;
    const PasswordCost cost = passwordCost();
    // m= is in KiB. For example, m=65536 gives 65536 * 1024 = 67108864 bytes (64 MiB), which is
    // compared with memoryBytes.
    const unsigned long long kib = m.captured(1).toULongLong();
    const unsigned long long passes = m.captured(2).toULongLong();
    return kib * 1024 < cost.memoryBytes || passes < cost.passes;
}

} // namespace tarvik::admin
