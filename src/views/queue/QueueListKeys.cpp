#include "views/queue/QueueListKeys.h"

#include <algorithm>
#include <cmath>

#include <QtCore/qnamespace.h>

namespace lumerant::QueueListKeys {
namespace {

// `current` moved by `rows` rows of `columns`, as far as it can go in its column.
int pageFrom(int current, int count, int columns, int rows)
{
    const int target = current + rows * columns;
    if (target < 0)
        return current % columns;
    if (target < count)
        return target;
    const int lastInColumn = current + (count - 1 - current) / columns * columns;
    return lastInColumn;
}

// `current` moved by `by`, or where it is when that leaves the view.
int within(int current, int count, int by)
{
    const int target = current + by;
    return target >= 0 && target < count ? target : current;
}

} // namespace

int step(int current, int count, int key, int modifiers, int columns, int pageRows)
{
    if (current < 0 || current >= count || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return -1;
    columns = std::max(columns, 1);
    pageRows = std::max(pageRows, 1);
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (columns == 1)
            return -1;
        return within(current, count, key == Qt::Key_Left ? -1 : 1);
    case Qt::Key_Up:
        return within(current, count, -columns);
    case Qt::Key_Down:
        return within(current, count, columns);
    case Qt::Key_PageUp:
        return pageFrom(current, count, columns, -pageRows);
    case Qt::Key_PageDown:
        return pageFrom(current, count, columns, pageRows);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return count - 1;
    default:
        return -1;
    }
}

int pageRows(qreal viewHeight, qreal rowHeight)
{
    if (!(rowHeight > 0) || !(viewHeight > 0))
        return 1;
    return std::max(int(std::floor(viewHeight / rowHeight)) - 1, 1);
}

int pageEntries(const QList<Extent> &laidOut, qreal viewTop, qreal viewBottom)
{
    // Positions are fractions of a pixel; an entry that ends on the view's edge shows whole.
    constexpr qreal tolerance = 0.5;
    const auto shown = std::count_if(laidOut.begin(), laidOut.end(), [&](const Extent &extent) {
        return extent.height > 0 && extent.top >= viewTop - tolerance && extent.top + extent.height <= viewBottom + tolerance;
    });
    return std::max(int(shown) - 1, 1);
}

int entry(int current, int count)
{
    return current >= 0 && current < count ? current : 0;
}

} // namespace lumerant::QueueListKeys
