/*
 * Makes untrusted names safe to draw on a single line, and treats blank names as absent. It walks
 * the text code point by code point, so characters outside the Basic Multilingual Plane are never
 * split.
 */
#include "views/account/AccountDisplayText.h"

#include <QList>

namespace lumerant {

namespace {

bool isDirectionalControl(char32_t c)
{
    // Covers LRE through RLO, LRI through PDI, and the LRM, RLM and ALM marks.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
           || c == 0x061C;
}

} // namespace

QString oneLine(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (isDirectionalControl(c))
            continue;
        const auto category = QChar::category(c);
        const bool breaksLine = category == QChar::Other_Control || category == QChar::Separator_Line
                                || category == QChar::Separator_Paragraph;
        if (breaksLine)
            result += QLatin1Char(' ');
        else
            result += QString::fromUcs4(&c, 1);
    }
    // simplified() trims both ends and collapses each run of white space, so "a\n\nb" becomes "a
    // b".
    return result.simplified();
}

std::optional<QString> presentName(const std::optional<QString> &name)
{
    if (!name || name->trimmed().isEmpty())
        return std::nullopt;
    return name;
}

} // namespace lumerant
