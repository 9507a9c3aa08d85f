#pragma once
// Passwords are never stored as typed: the PASSWORD column holds a salted PBKDF2 hash.
// An empty password is stored as an empty text, so a user without a password logs in with
// an empty box, as in the template.

#include <QString>

namespace store {

// The stored form of `plain`: empty for an empty password, otherwise
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>" with a fresh random salt.
QString hashPassword(const QString& plain);

// True when `plain` is the password whose stored form is `stored`. The comparison of what
// was typed is exact and case-sensitive.
bool verifyPassword(const QString& plain, const QString& stored);

} // namespace store
