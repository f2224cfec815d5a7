/*
 * Copies allow-listed settings from the store build's preferences into the direct build's on its
 * first start. perform gates on the bundle identifier and the stored version, then picks its
 * source: a given legacy map, or else every key of the store build's preferences domain read from
 * disk. It hands that source to copyAllowlistedValues and then records the current version. The
 * copy checks each value's type and, for strings, membership in a fixed set of raw values.
 * Anything else is dropped rather than converted, and a key the destination already holds is never
 * overwritten.
 */
#include "app/DirectChannelDefaultsMigration.h"

#include <cmath>

#include "auth/KeychainAuthenticationSessionStore.h"
#include "base/Preferences.h"
#include "base/RawValueEnum.h"
#include "model/AppLanguage.h"
#include "model/GenerationOptions.h"

namespace lumerant {

namespace {

const QString concurrencyKey = QStringLiteral("sharedGenerationConcurrency");

// Collects the raw value of every case of E, so each allowed set follows its enum's cases.
template <RawValueEnum E>
QSet<QString> rawValueSet()
{
    QSet<QString> values;
    for (const E value : allCases<E>())
        values.insert(rawValue(value));
    return values;
}

// The direct build's channel, spelled as the sign-in code spells it in its preference keys.
QString directChannel()
{
    return KeychainAuthenticationSessionStore::normalizedChannel(QStringLiteral("developer-id"));
}

// A whole number from 1 to 3; text such as "2" does not count.
std::optional<qint64> concurrencyValue(const QVariant &value)
{
    // Only integer and double types are considered; a string "2" has type QString and falls
    // through to nullopt.
    const int type = value.typeId();
    if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::UInt
        || type == QMetaType::ULongLong) {
        const qint64 number = value.toLongLong();
        return number >= 1 && number <= 3 ? std::optional(number) : std::nullopt;
    }
    if (type == QMetaType::Double) {
        const double number = value.toDouble();
        // For example, 2.0 passes as 2, 2.5 fails the floor check, and 0.0 or 4.0 fail the range.
        if (number == std::floor(number) && number >= 1 && number <= 3)
            return qint64(number);
    }
    return std::nullopt;
}

} // namespace

const QHash<QString, QSet<QString>> &DirectChannelDefaultsMigration::allowedStringValues()
{
    // Each key maps to the only texts it may be copied with; a value outside its set is skipped,
    // not replaced by a default.
    static const QHash<QString, QSet<QString>> values{
        {QStringLiteral("appLanguage"), rawValueSet<AppLanguage>()},
        {QStringLiteral("appearanceMode"), {QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")}},
        {QStringLiteral("lastLumerantPage"),
         {QStringLiteral("promptOnly"), QStringLiteral("faceSwap"), QStringLiteral("productModel"),
          QStringLiteral("presets"), QStringLiteral("history"), QStringLiteral("settings")}},
        {QStringLiteral("aiImageQuality"), rawValueSet<ImageOutputQuality>()},
        {QStringLiteral("aiImageFormat"), rawValueSet<ImageOutputFormat>()},
        {QStringLiteral("aiImageProvider"), rawValueSet<ImageProvider>()},
    };
    return values;
}

const QSet<QString> &DirectChannelDefaultsMigration::allowedBooleanKeys()
{
    // The two sign-in keys carry the normalised direct channel as a suffix, matching how sign-in
    // names its preference keys.
    static const QSet<QString> keys{
        QStringLiteral("aiOpenOutputOnFinish"),
        QStringLiteral("customerSafeMode"),
        QStringLiteral("aiGenerationNotificationsEnabled"),
        QStringLiteral("authenticationKeepSignedIn.") + directChannel(),
        QStringLiteral("authenticationSuppressRestore.") + directChannel(),
    };
    return keys;
}

void DirectChannelDefaultsMigration::perform(const std::optional<QString> &bundleIdentifier, Preferences &defaults,
                                             const std::optional<QVariantMap> &legacyDomain,
                                             const QString &sourceFolder)
{
    // An absent identifier never equals the direct identifier, so only the direct build migrates.
    if (bundleIdentifier != directBundleIdentifier)
        return;
    // A missing key reads as 0; a stored 0 or 1 still runs the copy, and only a value above 1
    // skips it.
    if (defaults.integer(versionKey).value_or(0) > 1)
        return;
    // A given legacy map, even an empty one, replaces the read from disk entirely.
    const QVariantMap source = legacyDomain ? *legacyDomain : storeBuildValues(sourceFolder);
    copyAllowlistedValues(source, defaults);
    // This is written whether or not anything was copied, so the next start stops at the version
    // check.
    defaults.setInteger(versionKey, currentVersion);
}

QVariantMap DirectChannelDefaultsMigration::storeBuildValues(const QString &sourceFolder)
{
    // An empty folder falls back to the standard preferences folder.
    const Preferences source(sourceDomain, sourceFolder.isEmpty() ? Preferences::defaultFolder() : sourceFolder);
    QVariantMap values;
    for (const QString &key : source.keys())
        values.insert(key, source.value(key));
    return values;
}

void DirectChannelDefaultsMigration::copyAllowlistedValues(const QVariantMap &source, Preferences &destination)
{
    const auto &strings = allowedStringValues();
    for (auto entry = strings.cbegin(); entry != strings.cend(); ++entry) {
        const QVariant value = source.value(entry.key());
        // The destination's own value wins, and a value of any type other than a string is skipped
        // before the set lookup.
        if (destination.contains(entry.key()) || value.typeId() != QMetaType::QString)
            continue;
        // The comparison is case-sensitive: "dark" is copied for appearanceMode, but "Dark" is
        // not.
        if (entry.value().contains(value.toString()))
            destination.setString(entry.key(), value.toString());
    }
    for (const QString &key : allowedBooleanKeys()) {
        const QVariant value = source.value(key);
        // Only a real bool is copied; the text "true" or the integer 1 is not.
        if (!destination.contains(key) && value.typeId() == QMetaType::Bool)
            destination.setBoolean(key, value.toBool());
    }
    // Concurrency is the one integer setting; it is copied only when concurrencyValue accepts it
    // as 1 to 3.
    if (!destination.contains(concurrencyKey)) {
        if (const auto concurrency = concurrencyValue(source.value(concurrencyKey)))
            destination.setInteger(concurrencyKey, *concurrency);
    }
}

} // namespace lumerant
