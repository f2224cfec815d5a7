/*
 * Builds user-visible strings by joining parts with the separators, colons and range dashes each
 * text language writes, and decides where Chinese drops a space around an inserted name. The
 * list-style joins pick a separator by language and hand it to QStringList::join, while
 * numberedItems() first sorts, removes duplicates and collapses runs. named() splits its template
 * on "%1" and, for Chinese only, asks joinsUnspaced() whether the boundary characters are both
 * CJK. joinsUnspaced() reads those characters with surrogate pairs combined and classifies them
 * with writtenUnspaced(). The functions keep no state between calls.
 */
#include "localisation/LanguageJoins.h"

#include <algorithm>

namespace lumerant::LanguageJoins {
namespace {

// Precondition: `text` is not empty, since front() needs a character; joinsUnspaced() checks this
// first. A leading surrogate pair becomes one code point, so a Han character outside the Basic
// Multilingual Plane is classified by its script; an unpaired surrogate falls through as its raw
// UTF-16 unit.
char32_t firstCodePoint(QStringView text)
{
    if (text.size() >= 2 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    return text.front().unicode();
}

// Mirrors firstCodePoint() from the end, with the same precondition: the last two units are
// combined only when they form a high-then-low pair.
char32_t lastCodePoint(QStringView text)
{
    const qsizetype size = text.size();
    if (size >= 2 && text.at(size - 2).isHighSurrogate() && text.at(size - 1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(size - 2), text.at(size - 1));
    return text.back().unicode();
}

// Korean and English use ASCII punctuation followed by a space instead.
bool writesFullWidthPunctuation(AppLanguage language)
{
    return language == AppLanguage::zhHans || language == AppLanguage::ja;
}

} // namespace

QString labelledCount(AppLanguage language, const QString &label, const QString &count)
{
    // Only Japanese drops the space: "Completed" and "1/2" give "Completed 1/2" elsewhere.
    return language == AppLanguage::ja ? label + count : label + QLatin1Char(' ') + count;
}

QString list(AppLanguage language, const QStringList &parts)
{
    return parts.join(language == AppLanguage::ja ? QStringLiteral("\u30FB") : QStringLiteral(" \u00B7 "));
}

QString phrases(AppLanguage language, const QStringList &parts)
{
    // The Chinese and Japanese commas carry no following space, since full-width forms include
    // their own spacing; Korean and English take ", ".
    const char16_t *comma = language == AppLanguage::zhHans ? u"\uFF0C" : language == AppLanguage::ja ? u"\u3001" : u", ";
    return parts.join(QStringView(comma));
}

QString sentences(AppLanguage language, const QStringList &parts)
{
    return parts.join(QStringView(writesFullWidthPunctuation(language) ? u"\u3002" : u". "));
}

QString labelled(AppLanguage language, const QString &label, const QString &value)
{
    // When either side is empty, the other is returned unchanged (both empty gives an empty
    // string), so no colon dangles.
    if (label.isEmpty() || value.isEmpty())
        return label + value;
    const char16_t *colon = writesFullWidthPunctuation(language) ? u"\uFF1A" : u": ";
    return label + QString::fromUtf16(colon) + value;
}

QString numbered(AppLanguage language, qint64 number, const QString &text)
{
    // Reuses labelled(), so "#2" takes the language's colon, and an empty `text` yields "#2"
    // alone.
    return labelled(language, QLatin1Char('#') + QString::number(number), text);
}

// `numbers` is taken by value, so sorting and erasing leave the caller's list untouched.
QString numberedItems(AppLanguage language, QList<qint64> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    // std::unique removes only adjacent duplicates, which is why the sort comes first: {5, 1, 3,
    // 2, 1, 6} becomes {1, 2, 3, 5, 6}.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    const auto item = [](qint64 number) { return QLatin1Char('#') + QString::number(number); };
    QStringList items;
    // `first` starts a run and the inner loop extends `last` while each next number is exactly one
    // more; then `first` jumps past the run. Tracing {1, 2, 3, 5, 6}: the run 0..2 spans two
    // steps, so it becomes "#1–#3"; the run 3..4 spans one step, so "#5" and "#6" stay separate.
    // An empty list yields an empty string.
    for (qsizetype first = 0; first < numbers.size();) {
        qsizetype last = first;
        while (last + 1 < numbers.size() && numbers.at(last + 1) == numbers.at(last) + 1)
            ++last;
        if (last - first >= 2) {
            // Japanese writes a range with the wave dash, the other languages with the en dash.
            const QChar dash = language == AppLanguage::ja ? QChar(0x301C) : QChar(0x2013);
            items.append(item(numbers.at(first)) + dash + item(numbers.at(last)));
        } else {
            for (qsizetype i = first; i <= last; ++i)
                items.append(item(numbers.at(i)));
        }
        first = last + 1;
    }
    // Korean joins the items as English does, with ", ".
    return items.join(QStringView(writesFullWidthPunctuation(language) ? u"\u3001" : u", "));
}

QString named(AppLanguage language, const QString &text, const QString &subject)
{
    // Split once, so that the subject is never searched for markers itself.
    const QStringList pieces = text.split(QStringLiteral("%1"));
    // Only Chinese adjusts spacing; every other language keeps the template's spaces verbatim.
    const bool chinese = language == AppLanguage::zhHans;
    // split() returns at least one piece even for an empty text, and that piece is the text before
    // the first marker; each later piece follows one marker.
    QString result = pieces.constFirst();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        QStringView after = pieces.at(i);
        // Drops a single space before the subject when the text before it ends in a CJK character
        // and the subject starts with one: "移除 %1" with "参考图 2" gives "移除参考图 2", but with "a.png"
        // stays "移除 a.png".
        if (chinese && result.endsWith(QLatin1Char(' ')) && joinsUnspaced(QStringView(result).chopped(1), subject))
            result.chop(1);
        // Likewise drops a single space after the subject when the subject ends and the following
        // text starts with CJK characters.
        if (chinese && after.startsWith(QLatin1Char(' ')) && joinsUnspaced(subject, after.mid(1)))
            after = after.mid(1);
        result += subject;
        result += after;
    }
    return result;
}

// English only, and only when the text starts with an upper-case letter not followed by another:
// "Reference image 1" becomes "reference image 1", "AI…" stays, and a lone "A" becomes "a".
QString withinPhrase(AppLanguage language, const QString &text)
{
    if (language != AppLanguage::en || text.isEmpty() || !text.front().isUpper())
        return text;
    if (text.size() > 1 && text.at(1).isUpper())
        return text;
    return text.front().toLower() + text.mid(1);
}

// An empty side never joins unspaced, which also keeps the code point readers from touching an
// empty view.
bool joinsUnspaced(QStringView left, QStringView right)
{
    return !left.isEmpty() && !right.isEmpty() && writtenUnspaced(lastCodePoint(left))
           && writtenUnspaced(firstCodePoint(right));
}

bool writtenUnspaced(char32_t character)
{
    // Script-tagged letters are decided first; only characters outside these scripts reach the
    // range checks below.
    switch (QChar::script(character)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return true;
    default:
        break;
    }
    // The punctuation and brackets of these scripts belong to no script of their own.
    const auto within = [character](char32_t first, char32_t last) { return character >= first && character <= last; };
    return within(0x3001, 0x30FF)     // CJK punctuation and brackets, the kana's marks
           || within(0xFE30, 0xFE4F)  // CJK compatibility forms
           || within(0xFF01, 0xFF60)  // full-width forms
           || within(0xFFE0, 0xFFE6); // full-width signs
}

bool inKatakanaWord(char32_t character)
{
    // The prolonged-sound mark, full and half width, belongs to no script of its own.
    return QChar::script(character) == QChar::Script_Katakana || character == 0x30FC || character == 0xFF70;
}

} // namespace lumerant::LanguageJoins
