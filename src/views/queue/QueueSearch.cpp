#include "views/queue/QueueSearch.h"

#include <algorithm>

namespace lumerant {

QueueSearch::QueueSearch(const QString &term)
    : m_key(key(term))
{
}

bool QueueSearch::matchesPath(const QString &path) const
{
    // The file name is the tail of the path, so one test of the whole path covers both.
    return matchesText(path);
}

bool QueueSearch::matchesText(const QString &text) const
{
    if (m_key.isEmpty())
        return true;
    // Plain ASCII needs neither composition nor full folding, and a folded term with other
    // characters cannot occur in it; most paths take this way.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.contains(m_key, Qt::CaseInsensitive);
    return key(text).contains(m_key);
}

QString QueueSearch::key(const QString &text)
{
    // Folding can leave a composed character decomposed again, hence the second composition.
    return text.normalized(QString::NormalizationForm_C).toCaseFolded().normalized(QString::NormalizationForm_C);
}

} // namespace lumerant
