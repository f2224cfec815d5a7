#include "model/SystemLanguages.h"

namespace lumerant::SystemLanguages {
namespace {

std::optional<QStringList> &installedOverride()
{
    static std::optional<QStringList> languages;
    return languages;
}

// "zh_TW.UTF-8@variant" -> "zh-TW"; "C" and "POSIX" -> empty.
QString tagOf(const QString &locale)
{
    QString tag = locale.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (tag == QLatin1String("C") || tag == QLatin1String("POSIX"))
        return {};
    return tag.replace(QLatin1Char('_'), QLatin1Char('-'));
}

} // namespace

QStringList fromEnvironment(const QProcessEnvironment &environment)
{
    QStringList languages;
    // gettext ignores LANGUAGE when the locale itself is C.
    const QString locale = [&] {
        for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const QString value = environment.value(QString::fromLatin1(name));
            if (!value.isEmpty())
                return value;
        }
        return QString();
    }();
    if (!tagOf(locale).isEmpty()) {
        for (const QString &entry : environment.value(QStringLiteral("LANGUAGE")).split(QLatin1Char(':'))) {
            if (const QString tag = tagOf(entry); !tag.isEmpty())
                languages.append(tag);
        }
        languages.append(tagOf(locale));
    }
    languages.removeDuplicates();
    return languages;
}

QStringList preferred()
{
    if (installedOverride())
        return *installedOverride();
    // Read once: a process's locale variables do not change while it runs, and every text lookup
    // asks for the effective language.
    static const QStringList fromProcess = fromEnvironment(QProcessEnvironment::systemEnvironment());
    return fromProcess;
}

void setOverride(std::optional<QStringList> languages)
{
    installedOverride() = std::move(languages);
}

} // namespace lumerant::SystemLanguages
