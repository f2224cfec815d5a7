#pragma once

#include <QList>
#include <QtGlobal>

namespace lumerant::QueueListKeys {

// The queue's lists and grids are one Tab stop each: their current row or card, whose controls
// follow it. The keys move the current one, whichever rows or cards the view has made so far.

// Where `key` moves the current row or card of a view of `count` of them laid out in `columns`,
// showing `pageRows` rows at a time: ← → one, ↑ ↓ one row (← → only where there are columns to
// move between), Page Up and Page Down a page of rows, Home and End the first and the last. An
// arrow that would leave the view stays; a page key goes as far as it can in its column. Nothing
// moves without a current one (Tab brings the keys in first), with a modifier held, or for another
// key: -1 then, and the key is left to others.
int step(int current, int count, int key, int modifiers, int columns, int pageRows);

// How many rows a page key moves in a grid of rows of one height: the rows of `rowHeight` that
// `viewHeight` shows whole, less the one kept in sight (as the user reads on from it), at least one.
int pageRows(qreal viewHeight, qreal rowHeight);

// Where an entry a list has laid out lies in the list's content, top to bottom.
struct Extent
{
    qreal top = 0;
    qreal height = 0;
};

// How many entries a page key moves in a list whose entries differ in height (a folder's header is
// lower than its rows): the entries that lie whole between `viewTop` and `viewBottom`, less the one
// kept in sight, at least one. It counts what the view shows, so a page is as long from a header as
// from a row.
int pageEntries(const QList<Extent> &laidOut, qreal viewTop, qreal viewBottom);

// The row or card that holds the view's Tab stop: the current one, or the first while the view
// has none (its tasks came after it was made).
int entry(int current, int count);

} // namespace lumerant::QueueListKeys
