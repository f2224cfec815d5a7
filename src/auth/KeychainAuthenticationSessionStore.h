#pragma once

#include <QString>

namespace lumerant {

// Keeps the refresh session of the signed-in user in the keyring, one item per distribution channel.
class KeychainAuthenticationSessionStore
{
public:
    // The channel name as it appears in keyring services and preference keys: lower case, every
    // character other than a letter, digit, mark, "-", "." or "_" replaced by "-", without leading
    // or trailing "-"; "development" when nothing is left.
    static QString normalizedChannel(const QString &channel);
};

} // namespace lumerant
