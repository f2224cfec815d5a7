#pragma once

#include <optional>

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace lumerant {

class Preferences;

// The first start of the direct-distribution build copies a fixed allow-list of the user's settings
// from the store build's preferences, so that moving between the builds keeps language, appearance,
// output options, notification and sign-in choices. It runs once: the version key is set even when
// there was nothing to copy, and values already present in the destination always win.
class DirectChannelDefaultsMigration
{
public:
    static inline const QString directBundleIdentifier = QStringLiteral("com.talverin.lumerant.direct");
    static inline const QString sourceDomain = QStringLiteral("com.talverin.lumerant");
    static inline const QString versionKey = QStringLiteral("directChannelDefaultsMigrationVersion");
    static constexpr qint64 currentVersion = 2;

    // `legacyDomain`, when given, is used as the source; otherwise the store build's domain is read
    // from `sourceFolder` (where its preferences document lives; the standard folder by default).
    static void perform(const std::optional<QString> &bundleIdentifier, Preferences &defaults,
                        const std::optional<QVariantMap> &legacyDomain = std::nullopt,
                        const QString &sourceFolder = QString());

    static const QHash<QString, QSet<QString>> &allowedStringValues();
    static const QSet<QString> &allowedBooleanKeys();

private:
    static QVariantMap storeBuildValues(const QString &sourceFolder);
    static void copyAllowlistedValues(const QVariantMap &source, Preferences &destination);
};

} // namespace lumerant
