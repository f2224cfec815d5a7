#pragma once

#include <QString>

namespace lumerant {

// The queue's filename and path search: case-insensitive, accents significant, composed and
// decomposed spellings equal, the term taken literally.
class QueueSearch
{
public:
    // `term` is used as given; callers trim it first.
    explicit QueueSearch(const QString &term);

    bool isEmpty() const { return m_key.isEmpty(); }
    // A path matches when its file name or any folder above it contains the term.
    bool matchesPath(const QString &path) const;
    bool matchesText(const QString &text) const;

    // The comparison form: composed, case-folded.
    static QString key(const QString &text);

private:
    QString m_key;
};

} // namespace lumerant
