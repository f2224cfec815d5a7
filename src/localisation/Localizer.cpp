/*
 * Resolves the interface language from the stored preference and returns table texts in it,
 * falling back to English and then to the key, with " Dev" appended to the application title on
 * development channels. Instance lookups go through lookup(), titledText() and tableText(). The
 * QML overloads take a language string that textLanguage() maps to a text language, or to
 * language() when it names none. Composite texts hand looked-up templates to LanguageJoins or fill
 * in counts that number() formats with the language's locale. The instance follows the
 * preferences' change signal and remembers what it last announced, so its signals fire only on
 * real changes.
 */
#include "localisation/Localizer.h"

#include <algorithm>

#include <QLocale>

#include "base/AppInfo.h"
#include "base/Preferences.h"
#include "localisation/LanguageJoins.h"
#include "localisation/LocalizationTable.h"

namespace lumerant {
namespace {

const QString appKey = QStringLiteral("app");
const QString systemChoice = QStringLiteral("system");

QString storedChoice(const Preferences &preferences)
{
    // An absent preference reads as "system".
    return preferences.string(AppLanguages::preferenceKey).value_or(systemChoice);
}

// Development builds say so in their title, so that testers never mistake one for a release.
// The channel is read on every call: tests and the build may change it.
QString applicationTitle(const QString &text)
{
    const auto channel = AppInfo::current().distributionChannel();
    if (channel == QLatin1String("developer-id") || channel == QLatin1String("ad-hoc"))
        return text + QStringLiteral(" Dev");
    return text;
}

// The key's text with the fallbacks of tableText() and the application title rule.
QString titledText(const LocalizationTable &table, const QString &key, AppLanguage language)
{
    const QString text = Localizer::tableText(table, key, language);
    // Only the exact key "app" takes the title rule; tableText() alone never adds " Dev".
    return key == appKey ? applicationTitle(text) : text;
}

// English only: a count of 1 takes the singular, and every other count, 0 included, the plural, so
// 3 gives "3 images".
QString plural(int count, const QString &singular, const QString &pluralForm)
{
    return Localizer::number(count, AppLanguage::en) + QLatin1Char(' ') + (count == 1 ? singular : pluralForm);
}

} // namespace

// The snapshots call selected() and language(), which read m_preferences; this works because
// m_preferences is declared, and so initialised, before them.
Localizer::Localizer(Preferences &preferences, const LocalizationTable &table, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_table(table)
    , m_notifiedSelected(selected())
    , m_notifiedLanguage(language())
{
    // Also covers changes made by other code through the same preferences store.
    connect(&m_preferences, &Preferences::changed, this, &Localizer::preferenceChanged);
}

QString Localizer::selected() const
{
    return storedChoice(m_preferences);
}

void Localizer::setSelected(const QString &selected)
{
    // Returns without writing when the stored value already equals `selected`, so no change signal
    // follows. With nothing stored, choosing "system" still writes it; preferenceChanged() then
    // finds the snapshot unchanged and emits nothing.
    if (m_preferences.string(AppLanguages::preferenceKey) == selected)
        return;
    // The store's change signal notifies observers once the value is written.
    m_preferences.setString(AppLanguages::preferenceKey, selected);
}

AppLanguage Localizer::language() const
{
    return languageFor(m_preferences);
}

QString Localizer::t(const QString &key) const
{
    return lookup(key, language());
}

QString Localizer::t(const QString &key, const QString &language) const
{
    // The `language` argument chooses the text language and makes QML bindings re-evaluate when it
    // changes.
    return lookup(key, textLanguage(language));
}

QString Localizer::named(const QString &key, const QString &subject, const QString &language) const
{
    const AppLanguage text = textLanguage(language);
    return LanguageJoins::named(text, lookup(key, text), subject);
}

QString Localizer::namedPhrase(const QString &key, const QString &phrase, const QString &language) const
{
    const AppLanguage text = textLanguage(language);
    return LanguageJoins::named(text, lookup(key, text), LanguageJoins::withinPhrase(text, phrase));
}

QString Localizer::namedWith(const QString &key, const QString &subject, const QString &detail) const
{
    const AppLanguage text = language();
    // replace() edits the temporary that lookup() returned, so "%2" is filled before named()
    // splits the text on "%1".
    return LanguageJoins::named(text, lookup(key, text).replace(QStringLiteral("%2"), detail), subject);
}

QString Localizer::sentences(const QString &headingKey, const QString &messageKey,
                             const QString &language) const
{
    const AppLanguage text = textLanguage(language);
    return LanguageJoins::sentences(text, {lookup(headingKey, text), lookup(messageKey, text)});
}

QString Localizer::generationEstimateSummary(int outputs, int credits) const
{
    const AppLanguage current = language();
    // English builds its plurals in code, while the other languages fill the table's "%1" and
    // "%2": 3 outputs and 6 credits give "3 images · est. 6 credits".
    if (current == AppLanguage::en) {
        return plural(outputs, QStringLiteral("image"), QStringLiteral("images")) + QStringLiteral(" · est. ")
               + plural(credits, QStringLiteral("credit"), QStringLiteral("credits"));
    }
    return tableText(m_table, QStringLiteral("generationEstimateSummary"), current)
        .replace(QStringLiteral("%1"), number(outputs, current))
        .replace(QStringLiteral("%2"), number(credits, current));
}

QString Localizer::generationCreditCost(int credits) const
{
    const AppLanguage current = language();
    if (current == AppLanguage::en) {
        return QStringLiteral("Estimated cost: ") + plural(credits, QStringLiteral("credit"), QStringLiteral("credits"))
               + QStringLiteral("; only successful images are charged");
    }
    // This template marks the credit count with "%d", not "%1".
    return tableText(m_table, QStringLiteral("generationCreditCost"), current)
        .replace(QStringLiteral("%d"), number(credits, current));
}

QString Localizer::countText(const QString &key, qint64 count) const
{
    return counted(countKey(key, count), count);
}

QString Localizer::countKey(const QString &key, qint64 count)
{
    // countKey("presetTotalCount", 1) gives "presetTotalCountOne"; 0, 2 and negative counts keep
    // the plain key.
    return count == 1 ? key + QStringLiteral("One") : key;
}

QString Localizer::counted(const QString &key, qint64 count) const
{
    return t(key).replace(QStringLiteral("%d"), number(count, language()));
}

QString Localizer::number(qint64 value, const QString &language) const
{
    return number(value, textLanguage(language));
}

QString Localizer::number(qint64 value, AppLanguage language)
{
    // QLocale groups the digits of the locale named by localeName(), so 1000 comes out as "1,000".
    return QLocale(localeName(language)).toString(value);
}

QString Localizer::queueAdmissionSummary(int requested, int running, int limit) const
{
    // Clamps the inputs: the limit is at least 1, and running and requested counts are at least 0.
    // With 5 requested, 2 running and a limit of 4, two slots are free, so 2 start now and 3 wait;
    // with 3 running under a limit of 2, none start and all wait.
    const int effectiveLimit = std::max(limit, 1);
    const int runningNow = std::max(running, 0);
    const int count = std::max(requested, 0);
    const int startingNow = std::min(count, std::max(effectiveLimit - runningNow, 0));
    const int waiting = std::max(count - startingNow, 0);

    const AppLanguage current = language();
    const QString l = number(effectiveLimit, current);
    const QString r = number(runningNow, current);
    const QString n = number(startingNow, current);
    const QString w = number(waiting, current);
    switch (current) {
    case AppLanguage::zhHans:
        return QStringLiteral("并发上限 %1 · 运行中 %2 · 本次立即开始 %3 张，等待 %4 张").arg(l, r, n, w);
    case AppLanguage::ko:
        return QStringLiteral("동시 처리 한도 %1 · 실행 중 %2 · 바로 시작 %3장, 대기 %4장").arg(l, r, n, w);
    case AppLanguage::ja:
        return QStringLiteral("同時実行上限%1・実行中%2・すぐに開始%3枚、待機%4枚").arg(l, r, n, w);
    case AppLanguage::en:
    // language() never returns system; it shares the English branch so that the switch covers
    // every value.
    case AppLanguage::system:
        break;
    }
    // The singular follows the caller's own count, before clamping.
    const QString images = requested == 1 ? QStringLiteral("image") : QStringLiteral("images");
    return QStringLiteral("Limit %1 · running %2 · this request %3 now, %4 waiting (%5 %6)")
        .arg(l, r, n, w, number(count, current), images);
}

AppLanguage Localizer::languageFor(const Preferences &preferences)
{
    return AppLanguages::current(preferences);
}

QString Localizer::textFor(const Preferences &preferences, const QString &key)
{
    return titledText(LocalizationTable::builtIn(), key, languageFor(preferences));
}

QString Localizer::tableText(const QString &key, AppLanguage language)
{
    return tableText(LocalizationTable::builtIn(), key, language);
}

QString Localizer::tableText(const LocalizationTable &table, const QString &key, AppLanguage language)
{
    // Tries the requested language, then English, then returns the key itself, so a missing key
    // stays visible in the interface.
    if (auto text = table.text(key, language))
        return *text;
    if (auto english = table.text(key, AppLanguage::en))
        return *english;
    return key;
}

void Localizer::preferenceChanged(const QString &key)
{
    // Other preferences sharing the store are ignored.
    if (key != AppLanguages::preferenceKey)
        return;
    const QString nowSelected = selected();
    const AppLanguage nowLanguage = language();
    // Both comparisons use the old snapshot, which is updated before any emit, so a handler that
    // changes the preference again is compared against the new values. Switching from "system" to
    // "en" on an English system emits only selectedChanged.
    const bool selectedDiffers = nowSelected != m_notifiedSelected;
    const bool languageDiffers = nowLanguage != m_notifiedLanguage;
    m_notifiedSelected = nowSelected;
    m_notifiedLanguage = nowLanguage;
    if (selectedDiffers)
        Q_EMIT selectedChanged();
    if (languageDiffers)
        Q_EMIT languageChanged();
}

AppLanguage Localizer::textLanguage(const QString &language) const
{
    const auto named = fromRawValue<AppLanguage>(language);
    // An unknown name or "system" falls back to the effective language.
    return named && *named != AppLanguage::system ? *named : this->language();
}

QString Localizer::lookup(const QString &key, AppLanguage language) const
{
    return titledText(m_table, key, language);
}

QString Localizer::localeName(AppLanguage language)
{
    switch (language) {
    case AppLanguage::zhHans:
        return QStringLiteral("zh_Hans_CN");
    case AppLanguage::ko:
        return QStringLiteral("ko_KR");
    case AppLanguage::ja:
        return QStringLiteral("ja_JP");
    case AppLanguage::en:
    // The system choice and English both map to en_US.
    case AppLanguage::system:
        break;
    }
    return QStringLiteral("en_US");
}

} // namespace lumerant
