#pragma once

#include <QString>

#include <cstddef>

namespace tarvik::admin {

// Operator passwords are stored as salted, slow hashes: Argon2id through libsodium's
// crypto_pwhash_str, whose text ("$argon2id$v=19$m=65536,t=2,p=1$salt$hash") carries its own
// salt and cost, so a hash made at any cost can be verified. Passwords compare without the
// blanks around them, as they always have, so the hash is of the trimmed text (UTF-8).
//
// Older databases hold the scrambled form of ScramblePassword (an empty text being the empty
// password); it is still accepted, and the login rewrites it as a hash.
struct PasswordCost {
    unsigned long long passes = 0; // Argon2 time cost (opslimit)
    std::size_t memoryBytes = 0;   // Argon2 memory cost (memlimit)
};

// What the program uses: libsodium's interactive limits, 2 passes over 64 MiB.
PasswordCost programPasswordCost();
// The cost new hashes are made with: the program's, unless a test lowered it.
PasswordCost passwordCost();
// Tests only: a cheap cost so that test runs stay fast. The program never calls it.
void setPasswordCostForTests(const PasswordCost &cost);

// The stored form of a new or changed password.
QString hashPassword(const QString &plain);
bool isPasswordHash(const QString &stored);
// Whether the typed password matches the stored one (a hash or the old scrambled form).
bool passwordMatches(const QString &stored, const QString &typed);
// Old scrambled forms, and hashes made at a lower cost than passwordCost(), are rewritten at
// the next successful login.
bool passwordNeedsUpgrade(const QString &stored);

} // namespace tarvik::admin
