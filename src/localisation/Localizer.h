#pragma once

#include <QObject>
#include <QString>

#include "model/AppLanguage.h"

namespace lumerant {

class LocalizationTable;
class Preferences;

// The interface language and the lookup of every user-visible text. The application makes one
// instance and hands it to QML; code that is given the preferences but no Localizer uses the
// static languageFor() and textFor(), which apply the same rules to the preference stored there.
//
// QML bindings must read `language` so that they re-evaluate when it changes:
//     title: Localizer.t("app", Localizer.language)
class Localizer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Localizer)
    Q_PROPERTY(QString selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString language READ languageCode NOTIFY languageChanged)

public:
    // Keeps the choice in `preferences` under "appLanguage" and reads texts from `table`.
    explicit Localizer(Preferences &preferences, const LocalizationTable &table, QObject *parent = nullptr);

    // The stored choice: "system" (also when nothing is stored) or, normally, a language's raw value.
    QString selected() const;
    void setSelected(const QString &selected);

    // The effective language, never AppLanguage::system.
    AppLanguage language() const;
    QString languageCode() const { return rawValue(language()); }

    // The key's text in language(), else in English, else the key itself; "app" is the
    // application title (see textFor()).
    QString t(const QString &key) const;
    // For QML: the key's text in the named language (a text language's raw value; anything else
    // means language()). Pass `language` so that the binding follows it.
    Q_INVOKABLE QString t(const QString &key, const QString &language) const;
    // For QML: the text of `key`, an action with "%1" where what it acts on goes, naming `subject`
    // there, so that each language puts the name in its own place ("Remove %1", "%1を外す") and
    // spaces it off as it does (LanguageJoins::named). The subject is taken as it stands, markers
    // and all. Pass `language` as for t().
    Q_INVOKABLE QString named(const QString &key, const QString &subject, const QString &language) const;
    // For QML: as named(), for a subject that is itself a text of the table (a numbered reference
    // image) rather than a name from outside; English writes it without its initial capital
    // (LanguageJoins::withinPhrase): "Remove reference image 1". Pass `language` as for t().
    Q_INVOKABLE QString namedPhrase(const QString &key, const QString &phrase, const QString &language) const;
    // As named() in language(), once every "%2" of the key's text has taken `detail`, a text of
    // ours such as a date: "Download %1, %2".
    QString namedWith(const QString &key, const QString &subject, const QString &detail) const;
    // For QML: a heading's text and its message's, read as two sentences in the language's own way
    // (LanguageJoins::sentences). Pass `language` as for t().
    Q_INVOKABLE QString sentences(const QString &headingKey, const QString &messageKey,
                                  const QString &language) const;

    // "3 images · est. 6 credits"
    QString generationEstimateSummary(int outputs, int credits) const;
    // "Estimated cost: 6 credits; only successful images are charged"
    QString generationCreditCost(int credits) const;
    // A sentence with a count: the key's "%d" replaced by `count`, from the key's "One" form (such
    // as "presetTotalCountOne") when the count is one, for the languages whose nouns have a
    // singular; the text table gives that form in every language.
    QString countText(const QString &key, qint64 count) const;
    // The key whose text counts `count` of something: the key's "One" form for one, else the key.
    static QString countKey(const QString &key, qint64 count);
    // The key's text with every "%d" replaced by `count` as number() writes it.
    QString counted(const QString &key, qint64 count) const;
    // For QML: number() in the named language. Pass `language` as for t().
    Q_INVOKABLE QString number(qint64 value, const QString &language) const;

    // A count or a credit figure as the language's locale writes it, its digits grouped from four
    // on: "1,000" in all four languages. Every count the user reads is written here.
    static QString number(qint64 value, AppLanguage language);
    // How many of `requested` images start now beside `running` ones under `limit` (at least 1),
    // and how many wait.
    QString queueAdmissionSummary(int requested, int running, int limit) const;

    // For code that is given the preferences but no Localizer: the effective language they store,
    // and the key's text in it with the fallbacks and the application title rule of t().
    static AppLanguage languageFor(const Preferences &preferences);
    static QString textFor(const Preferences &preferences, const QString &key);
    // The key's text in an explicit language with the fallbacks of t() but without the application
    // title rule.
    static QString tableText(const QString &key, AppLanguage language);
    static QString tableText(const LocalizationTable &table, const QString &key, AppLanguage language);

    // The locale that speaks an interface language: "zh_Hans_CN", "ko_KR", "en_US", "ja_JP"
    // (`system` reads as English). Dates and times are written in it, and Qt's own texts (the
    // file panels') are loaded for it.
    static QString localeName(AppLanguage language);

Q_SIGNALS:
    void selectedChanged();
    void languageChanged();

private:
    void preferenceChanged(const QString &key);
    // The text language QML names by its raw value; anything else means language().
    AppLanguage textLanguage(const QString &language) const;
    QString lookup(const QString &key, AppLanguage language) const;

    Preferences &m_preferences;
    const LocalizationTable &m_table;
    // What observers were last told, so that a change notifies only when something differs.
    QString m_notifiedSelected;
    AppLanguage m_notifiedLanguage;
};

} // namespace lumerant
