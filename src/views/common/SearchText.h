#pragma once

#include <QString>

namespace lumerant::SearchText {

// Case-insensitive containment as the search fields use it: both sides case-folded and composed
// (the queue's search key), diacritics kept. Fold a text once and search it many times with
// contains().
QString folded(const QString &text);

// The trimmed query folded, or empty when it holds only white space and line breaks.
inline QString foldedQuery(const QString &query)
{
    return folded(query.trimmed());
}

inline bool contains(QStringView foldedText, const QString &foldedQuery)
{
    return foldedText.contains(foldedQuery, Qt::CaseSensitive);
}

} // namespace lumerant::SearchText
