#include "views/common/SearchText.h"

#include <algorithm>

#include "views/queue/QueueSearch.h"

namespace lumerant::SearchText {

QString folded(const QString &text)
{
    // Most prompts and paths are ASCII, where folding is lowering A to Z; Qt's full folding costs
    // microseconds per text, too much for a history of tens of thousands of records.
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii)
        return QueueSearch::key(text);
    QString lowered = text;
    for (QChar &c : lowered) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return lowered;
}

} // namespace lumerant::SearchText
