#include "support/views/ReadableText.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QHash>
#include <QStringList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextLayout>

#include "localisation/LanguageJoins.h"

namespace lumerant::test {
namespace {

double channel(double value)
{
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &colour)
{
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

QColor over(const QColor &top, qreal alpha, const QColor &below)
{
    const auto mix = [alpha](qreal upper, qreal lower) { return upper * alpha + lower * (1 - alpha); };
    return QColor::fromRgbF(float(mix(top.redF(), below.redF())), float(mix(top.greenF(), below.greenF())),
                            float(mix(top.blueF(), below.blueF())));
}

bool isText(const QQuickItem *item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

bool isFlickable(const QQuickItem *item)
{
    return item->inherits("QQuickFlickable");
}

bool isCard(const QQuickItem *item)
{
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.begin(), children.end(),
                       [](const QQuickItem *child) { return child->inherits("lumerant::CardSurfaceItem"); });
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString path(const QQuickItem *item)
{
    QStringList names;
    for (; item; item = item->parentItem()) {
        if (!item->objectName().isEmpty())
            names.prepend(item->objectName());
    }
    return names.join(QLatin1Char('/'));
}

// The painted extent of a text inside its item, from its alignment and content size.
QRectF paintedRect(const QQuickItem *item)
{
    const qreal contentWidth = item->property("contentWidth").toReal();
    const qreal contentHeight = item->property("contentHeight").toReal();
    const int horizontal = item->property("effectiveHorizontalAlignment").toInt();
    const int vertical = item->property("verticalAlignment").toInt();
    qreal x = 0;
    if (horizontal & Qt::AlignRight)
        x = item->width() - contentWidth;
    else if (horizontal & Qt::AlignHCenter)
        x = (item->width() - contentWidth) / 2;
    qreal y = 0;
    if (vertical & Qt::AlignBottom)
        y = item->height() - contentHeight;
    else if (vertical & Qt::AlignVCenter)
        y = (item->height() - contentHeight) / 2;
    return item->mapRectToScene(QRectF(x, y, contentWidth, contentHeight));
}

struct Bounds
{
    QRectF visible;   // what of the item's box the user can see
    QString cutBy;    // the first ancestor that cuts the painted text, if any
};

// Tolerance for antialiased edges and fractional layout positions.
constexpr qreal slack = 1.5;

bool cutsAcross(const QRectF &painted, const QRectF &limit)
{
    return painted.left() < limit.left() - slack || painted.right() > limit.right() + slack;
}

bool cutsDown(const QRectF &painted, const QRectF &limit)
{
    return painted.top() < limit.top() - slack || painted.bottom() > limit.bottom() + slack;
}

// The part of a scroll area's content that scrolling can bring into view: its content item at the
// declared content size, but never less than the area itself.
bool outOfReach(const QRectF &painted, const QQuickItem *flickable)
{
    const auto *content = flickable->property("contentItem").value<QQuickItem *>();
    if (!content)
        return false;
    const QSizeF size(std::max(flickable->property("contentWidth").toReal(), flickable->width()),
                      std::max(flickable->property("contentHeight").toReal(), flickable->height()));
    const QRectF reach = content->mapRectToScene(QRectF(QPointF(0, 0), size));
    return cutsAcross(painted, reach) || cutsDown(painted, reach);
}

Bounds bounds(const QQuickItem *item, const QRectF &painted)
{
    const QQuickWindow *window = item->window();
    Bounds result;
    result.visible = sceneRect(item) & QRectF(QPointF(0, 0), window->size());
    bool scrollsDown = false;
    bool scrollsAcross = false;
    for (const QQuickItem *ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        const QRectF frame = sceneRect(ancestor);
        if (isFlickable(ancestor)) {
            scrollsDown = scrollsDown || ancestor->property("contentHeight").toReal() > ancestor->height() + slack;
            scrollsAcross = scrollsAcross || ancestor->property("contentWidth").toReal() > ancestor->width() + slack;
            // What lies past the content's declared size is drawn but never scrolled into view.
            if (result.cutBy.isEmpty() && ancestor->clip() && outOfReach(painted, ancestor))
                result.cutBy = QStringLiteral("the end of its scroll area ") + path(ancestor);
        }
        const bool card = isCard(ancestor);
        if (!ancestor->clip() && !card)
            continue;
        if (ancestor->clip())
            result.visible &= frame;
        if (!result.cutBy.isEmpty())
            continue;
        if ((!scrollsAcross && cutsAcross(painted, frame)) || (!scrollsDown && cutsDown(painted, frame)))
            result.cutBy = card ? QStringLiteral("its card") : QStringLiteral("a clipping ancestor ") + path(ancestor);
    }
    if (result.cutBy.isEmpty() && cutsAcross(painted, QRectF(QPointF(0, 0), window->size())))
        result.cutBy = QStringLiteral("the window");
    return result;
}

// Large or bold titles need 3:1; a filled button's semibold label counts as a bold title.
bool isLarge(const QFont &font)
{
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3;
    return size >= 24 || (font.weight() >= QFont::DemiBold && size >= 12);
}

// Small white labels on the brand's fixed fills (coral, the failure red) stay below 4.5:1; the fill
// colours are the design's, so these few are listed here, each with its reason, until it changes.
bool knownLowContrast(const QQuickItem *item)
{
    static const QStringList listed{
        QStringLiteral("promptGenerateSummary"), // the Create button's cost line, white on coral
        QStringLiteral("cardBadge"),             // a gallery card's status badge, white on its status colour
    };
    const auto named = [](const QQuickItem *candidate, const QString &name) {
        return candidate && candidate->objectName().startsWith(name);
    };
    return std::any_of(listed.begin(), listed.end(), [&](const QString &name) {
        return named(item, name) || named(item->parentItem(), name);
    });
}

// A control whose face is light by design in the dark appearance says why.
bool declaresLightFace(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->property("lightFaceReason").toString().isEmpty())
            return true;
    }
    return false;
}

// Where each line of the item's text starts as the item wraps it: the text laid out in the item's
// font, wrap mode and width.
QList<int> lineStarts(const QQuickItem *item, const QString &text)
{
    QTextLayout layout(text, item->property("font").value<QFont>());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapMode(item->property("wrapMode").toInt()));
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(item->width());
        starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

// A wrapped line break that leaves one character on the last line (a CJK text breaks anywhere).
bool leavesOrphan(const QQuickItem *item, const QString &text)
{
    if (item->property("lineCount").toInt() < 2 || text.contains(QLatin1Char('\n')))
        return false;
    const QList<int> starts = lineStarts(item, text);
    if (starts.size() < 2)
        return false;
    const QString tail = text.mid(starts.last()).trimmed();
    return tail.size() == 1 && tail.at(0).isLetter();
}

// A wrapped line break inside a katakana word ("ド" | "ロップ"), where Qt's line breaking, which
// breaks between any two kana, splits what a reader takes as one word.
bool splitsKatakanaWord(const QQuickItem *item, const QString &text)
{
    if (item->property("lineCount").toInt() < 2)
        return false;
    const QList<int> starts = lineStarts(item, text);
    return std::any_of(starts.begin(), starts.end(), [&text](int start) {
        return start > 0 && LanguageJoins::inKatakanaWord(text.at(start - 1).unicode())
            && LanguageJoins::inKatakanaWord(text.at(start).unicode());
    });
}

// A text that was read, and where its glyphs are drawn.
struct ReadText
{
    const QQuickItem *item;
    QRectF drawn;
};

void readText(QQuickItem *item, const QImage &frame, bool dark, QList<UnreadableText> &findings, QList<ReadText> &read)
{
    const QString text = item->property("text").toString();
    if (text.trimmed().isEmpty())
        return;
    const QFont font = item->property("font").value<QFont>();
    // Symbols are drawn from an icon font by ligature name; they are not words to read.
    if (font.family().contains(QStringLiteral("Material"), Qt::CaseInsensitive))
        return;
    const qreal opacity = effectiveOpacity(item);
    if (opacity <= 0.01)
        return;
    const QRectF painted = item->inherits("QQuickText") ? paintedRect(item) : sceneRect(item);
    const Bounds box = bounds(item, painted);
    if (box.visible.width() < 2 || box.visible.height() < 2)
        return;
    const auto report = [&](const QString &problem) { findings.append({text, path(item), problem}); };
    read.append({item, painted & box.visible});

    const QColor background = dominantColour(frame, box.visible.toAlignedRect());
    const QColor colour = item->property("color").value<QColor>();
    const QColor drawn = over(colour, colour.alphaF() * opacity, background);
    const double ratio = contrastRatio(drawn, background);
    const double needed = isLarge(font) ? 3.0 : 4.5;
    // A stock control left unthemed shows as a light block in the dark appearance.
    if (dark && luminance(background) > 0.45 && !declaresLightFace(item))
        report(QStringLiteral("on a light face (%1) in the dark appearance").arg(background.name()));
    if (ratio < needed && !knownLowContrast(item))
        report(QStringLiteral("contrast %1:1 (needs %2:1), %3 on %4").arg(ratio, 0, 'f', 2).arg(needed)
                   .arg(drawn.name(), background.name()));

    if (!item->property("elisionReason").toString().isEmpty())
        return;
    if (item->property("truncated").toBool())
        report(QStringLiteral("elided or cut to its lines"));
    else if (item->inherits("QQuickText") && item->property("wrapMode").toInt() == 0
             && item->property("contentWidth").toReal() > item->width() + slack)
        report(QStringLiteral("wider than its box"));
    if (!box.cutBy.isEmpty())
        report(QStringLiteral("cut by ") + box.cutBy);
    if (item->inherits("QQuickText") && leavesOrphan(item, text))
        report(QStringLiteral("one character alone on its last line"));
    if (item->inherits("QQuickText") && splitsKatakanaWord(item, text))
        report(QStringLiteral("breaks a line inside a word"));
}

void walk(QQuickItem *item, const QImage &frame, bool dark, QList<UnreadableText> &findings, QList<ReadText> &read)
{
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (isText(item))
        readText(item, frame, dark, findings, read);
    for (QQuickItem *child : item->childItems())
        walk(child, frame, dark, findings, read);
}

const QQuickItem *commonAncestor(const QQuickItem *first, const QQuickItem *second)
{
    for (const QQuickItem *a = first; a; a = a->parentItem()) {
        for (const QQuickItem *b = second; b; b = b->parentItem()) {
            if (a == b)
                return a;
        }
    }
    return nullptr;
}

// Two texts that one layout or positioner places are never meant to cover each other; a sheet or
// a menu drawn over a page is not laid out with it, so it never counts. Line boxes of tall scripts
// reach a few pixels into the next line's, so a text counts as drawn over another when it covers
// at least half of that one's height.
void findOverlaps(const QList<ReadText> &read, QList<UnreadableText> &findings)
{
    for (qsizetype i = 0; i < read.size(); ++i) {
        for (qsizetype j = i + 1; j < read.size(); ++j) {
            const QRectF shared = read[i].drawn & read[j].drawn;
            const qreal lower = std::min(read[i].drawn.height(), read[j].drawn.height());
            if (shared.width() < 4 || shared.height() < lower / 2)
                continue;
            const QQuickItem *ancestor = commonAncestor(read[i].item, read[j].item);
            if (!ancestor || !(ancestor->inherits("QQuickLayout") || ancestor->inherits("QQuickBasePositioner")))
                continue;
            const QString other = read[j].item->property("text").toString().left(40);
            findings.append({read[i].item->property("text").toString(), path(read[i].item),
                             QStringLiteral("drawn over \"%1\" at %2").arg(other, path(read[j].item))});
        }
    }
}

} // namespace

qreal effectiveOpacity(const QQuickItem *item)
{
    qreal opacity = 1;
    for (; item; item = item->parentItem())
        opacity *= item->opacity();
    return opacity;
}

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor dominantColour(const QImage &frame, const QRect &area)
{
    const QRect inside = area & frame.rect();
    QHash<QRgb, int> counts;
    const QImage image = frame.convertToFormat(QImage::Format_RGB32);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[line[x] & 0xfff0f0f0]; // near colours of a soft gradient count together
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor(best | 0xff080808);
}

QList<UnreadableText> unreadableTexts(QQuickItem *root, const QImage &frame, bool dark)
{
    QList<UnreadableText> findings;
    QList<ReadText> read;
    if (root && root->window())
        walk(root, frame, dark, findings, read);
    findOverlaps(read, findings);
    return findings;
}

QString describe(const QList<UnreadableText> &findings)
{
    QStringList lines;
    for (const UnreadableText &finding : findings)
        lines.append(QStringLiteral("\"%1\" at %2: %3").arg(finding.text.left(60), finding.where, finding.problem));
    return lines.join(QLatin1Char('\n'));
}

} // namespace lumerant::test
