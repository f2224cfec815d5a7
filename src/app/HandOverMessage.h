#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace lumerant {

// What a second copy tells the running one: raise yourself ("reopen"), or handle the URLs the
// desktop started me with ("open"), with the desktop's activation token so that the running
// copy may take the focus. Sent as one line of JSON. Anything else, anything larger than the cap
// and anything with unknown keys is refused whole.
struct HandOverMessage
{
    enum class Kind { reopen, open };

    static constexpr qsizetype maximumBytes = 64 * 1024;
    static constexpr qsizetype maximumUrls = 16;
    static constexpr qsizetype maximumTokenLength = 512;

    Kind kind = Kind::reopen;
    QList<QUrl> urls;
    QString activationToken;

    // The message of a copy started with these arguments (program name first) and token: "open"
    // with every argument that is an absolute URL, else "reopen".
    static HandOverMessage fromArguments(const QStringList &arguments, const QString &activationToken);

    // One line, ending in '\n'.
    QByteArray encode() const;
    // A line without its '\n'.
    static std::optional<HandOverMessage> parse(const QByteArray &line);

    static bool isAcceptableToken(const QString &token);
    bool operator==(const HandOverMessage &) const = default;
};

} // namespace lumerant
