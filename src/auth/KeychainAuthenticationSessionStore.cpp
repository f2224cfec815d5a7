#include "auth/KeychainAuthenticationSessionStore.h"

#include <QChar>
#include <QList>

namespace lumerant {

namespace {

// Letters, marks and numbers of every script, as the platform's alphanumeric set has them.
bool isAlphanumeric(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

bool isKept(char32_t scalar)
{
    return isAlphanumeric(scalar) || scalar == U'-' || scalar == U'.' || scalar == U'_';
}

} // namespace

QString KeychainAuthenticationSessionStore::normalizedChannel(const QString &channel)
{
    QString normalized;
    for (char32_t scalar : channel.toLower().toUcs4()) {
        const char32_t kept = isKept(scalar) ? scalar : U'-';
        normalized.append(QString::fromUcs4(&kept, 1));
    }
    qsizetype begin = 0;
    qsizetype end = normalized.size();
    while (begin < end && normalized.at(begin) == u'-')
        ++begin;
    while (end > begin && normalized.at(end - 1) == u'-')
        --end;
    normalized = normalized.mid(begin, end - begin);
    return normalized.isEmpty() ? QStringLiteral("development") : normalized;
}

} // namespace lumerant
