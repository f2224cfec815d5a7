#include "views/QueueSearch.h"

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
    return m_key.isEmpty() || key(text).contains(m_key);
}

QString QueueSearch::key(const QString &text)
{
    // Folding can leave a composed character decomposed again, hence the second composition.
    return text.normalized(QString::NormalizationForm_C).toCaseFolded().normalized(QString::NormalizationForm_C);
}

} // namespace lumerant
