#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

class QQuickItem;

namespace lumerant::test {

// One text a user cannot read in full: too little contrast against what is drawn behind it, or
// cut, elided or spilling out of its box.
struct UnreadableText
{
    QString text;
    QString where; // the objectNames from the text up to the root, for finding it in QML
    QString problem;
};

// How opaque the item is drawn: its own opacity times its ancestors'.
qreal effectiveOpacity(const QQuickItem *item);

// WCAG's contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor &first, const QColor &second);

// The colour covering most of `area` of `frame`: the background behind a text, since glyphs
// cover only part of their box.
QColor dominantColour(const QImage &frame, const QRect &area);

// Reads every visible, enabled text under `root` in `frame` (the rendered window): the text's
// colour, with its opacity laid over the colour drawn behind it, needs a contrast of 4.5:1, or
// 3:1 for large or bold titles. A text must not be elided, cut by a clipping ancestor or the
// window, or wider than its box, unless it declares why in a `elisionReason` property (file names,
// prompts and paths may be longer than any box); a field's hint, shown while the field is empty,
// is read as any text. A wrapped text must not leave one character alone on its last line, nor
// break a line inside a katakana word. In the dark appearance no text may sit on a light face (a stock control
// drawn in its light defaults). Two texts placed by one layout or positioner must not be drawn
// over each other.
QList<UnreadableText> unreadableTexts(QQuickItem *root, const QImage &frame, bool dark);

QString describe(const QList<UnreadableText> &findings);

} // namespace lumerant::test
