#include "support/views/ScreenTour.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "design/DialogStack.h"
#include "support/views/ViewHarness.h"

namespace lumerant::test {
namespace {

bool isTextField(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) && !item->property("readOnly").toBool();
}

bool isControl(const QQuickItem *item)
{
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox") || isTextField(item);
}

bool isWithin(const QQuickItem *item, const QQuickItem *ancestor)
{
    for (const QQuickItem *step = item; step; step = step->parentItem()) {
        if (step == ancestor)
            return true;
    }
    return false;
}

// Seen by the user: visible, and its centre not cut off by a clipping ancestor or the window's
// edge. Opacity is not asked: a dialog fading in takes presses from its first frame.
bool isSeen(const QQuickItem *item, const QQuickWindow *window)
{
    if (!item->isVisible() || !item->isEnabled() || item->width() < 1 || item->height() < 1)
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (!QRectF(QPointF(0, 0), window->size()).contains(centre))
        return false;
    for (const QQuickItem *step = item; step; step = step->parentItem()) {
        if (step->clip() && !QRectF(QPointF(0, 0), step->size()).contains(step->mapFromScene(centre)))
            return false;
    }
    return true;
}

QQuickItem *rootOf(const QQuickWindow *window)
{
    QQuickItem *root = window->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    return root;
}

QQuickItem *overlayOf(const QQuickWindow *window)
{
    for (QQuickItem *child : rootOf(window)->childItems()) {
        if (child->inherits("QQuickOverlay"))
            return child;
    }
    return nullptr;
}

// The item a pop-up draws into: the child of the overlay that holds its content.
QQuickItem *popupItemOf(const QObject *popup, const QQuickItem *overlay)
{
    auto *content = popup->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *step = content; step; step = step->parentItem()) {
        if (step->parentItem() == overlay)
            return step;
    }
    return nullptr;
}

void collect(QQuickItem *item, QList<QQuickItem *> &into)
{
    into.append(item);
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : children)
        collect(child, into);
}

} // namespace

ScreenTour::ScreenTour(ViewHarness &view)
    : m_view(view)
{
}

void ScreenTour::add(ScreenStop stop)
{
    m_stops.append(std::move(stop));
}

void ScreenTour::visit(const std::function<void(const ScreenStop &)> &atStop)
{
    for (const ScreenStop &stop : std::as_const(m_stops)) {
        SCOPED_TRACE(stop.name.toStdString());
        if (stop.show)
            stop.show();
        m_view.settle();
        atStop(stop);
        if (stop.leave)
            stop.leave();
        m_view.settle();
    }
}

QList<QPointer<QObject>> ScreenTour::openLayers() const
{
    QList<QPointer<QObject>> layers;
    const QQuickWindow *window = m_view.window();
    QList<QObject *> objects = m_view.root()->findChildren<QObject *>();
    objects += window->findChildren<QObject *>();
    if (const QQuickItem *overlay = overlayOf(window)) {
        for (QQuickItem *child : overlay->childItems())
            objects += child->findChildren<QObject *>();
    }
    for (QObject *object : std::as_const(objects)) {
        if (object->inherits("QQuickPopup") && object->property("visible").toBool() && !layers.contains(object))
            layers.append(object);
    }
    const int stackType = qmlTypeId("Lumerant.Design", 1, 0, "DialogStack");
    auto *dialogs = m_view.engine().singletonInstance<DialogStack *>(stackType);
    if (dialogs) {
        for (QObject *dialog : dialogs->shown()) {
            if (!layers.contains(dialog))
                layers.append(dialog);
        }
    }
    return layers;
}

QList<QQuickItem *> ScreenTour::reachableControls() const
{
    const QQuickWindow *window = m_view.window();
    QQuickItem *overlay = overlayOf(window);
    // What lies under the topmost modal pop-up or in-window dialog cannot be reached.
    QQuickItem *layer = nullptr;
    qreal layerZ = -1e9;
    for (const QPointer<QObject> &open : openLayers()) {
        if (!open)
            continue;
        if (open->inherits("QQuickPopup")) {
            if (!open->property("modal").toBool() || !overlay)
                continue;
            QQuickItem *item = popupItemOf(open, overlay);
            if (item && item->z() >= layerZ) {
                layer = item;
                layerZ = item->z();
            }
        } else if (auto *dialog = qobject_cast<QQuickItem *>(open.data()); dialog && (!layer || isWithin(dialog, layer))) {
            layer = dialog;
        }
    }
    QList<QQuickItem *> items;
    collect(layer ? layer : rootOf(window), items);
    QList<QQuickItem *> controls;
    for (QQuickItem *item : std::as_const(items)) {
        if (isControl(item) && isSeen(item, window))
            controls.append(item);
    }
    return controls;
}

QString ScreenTour::describe(const QQuickItem *control)
{
    QString text = control->property("text").toString();
    if (text.isEmpty())
        text = control->property("title").toString();
    return QStringLiteral("%1 (%2) \"%3\"").arg(control->objectName(), QString::fromLatin1(control->metaObject()->className()), text.left(40));
}

void ScreenTour::press(QQuickItem *control, Press how)
{
    QQuickWindow *window = m_view.window();
    if (how == Press::mouse) {
        const QPoint centre = control->mapToScene(QPointF(control->width() / 2, control->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
    } else {
        control->forceActiveFocus(Qt::TabFocusReason);
        if (!control->hasActiveFocus())
            return;
        if (isTextField(control)) {
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QStringLiteral("a"), Qt::NoModifier);
            QTest::keyClick(window, Qt::Key_Backspace);
        } else {
            QTest::keyClick(window, Qt::Key_Space);
        }
    }
    m_view.settle();
}

void ScreenTour::putAway(const QList<QPointer<QObject>> &before)
{
    QQuickWindow *window = m_view.window();
    for (int round = 0; round < 8; ++round) {
        QList<QPointer<QObject>> now = openLayers();
        QObject *top = nullptr;
        for (const QPointer<QObject> &open : std::as_const(now)) {
            if (open && !before.contains(open))
                top = open;
        }
        if (!top)
            return;
        const QPointer<QObject> layer = top;
        const auto stillOpen = [&] {
            return layer && (layer->inherits("QQuickPopup") ? layer->property("visible").toBool() : openLayers().contains(layer));
        };
        // As a user would: Escape first, Return for a dialog with one button.
        const bool oneButton = !layer->inherits("QQuickPopup") && layer->property("secondaryTitle").toString().isEmpty();
        QTest::keyClick(window, oneButton ? Qt::Key_Return : Qt::Key_Escape);
        m_view.settle();
        if (!stillOpen())
            continue;
        if (layer->inherits("QQuickPopup"))
            QMetaObject::invokeMethod(layer, "close");
        else
            QMetaObject::invokeMethod(layer, oneButton ? "primary" : "secondary");
        m_view.settle();
    }
}

QStringList ScreenTour::pressEverything(const std::function<void()> &restore, const std::function<bool(const QQuickItem *)> &skip)
{
    QStringList pressed;
    const QList<QPointer<QObject>> before = openLayers();
    for (const Press how : {Press::mouse, Press::keyboard}) {
        // A press may rebuild the screen or leave it: each press starts from the screen shown
        // anew, and takes the next control by its place among those reachable.
        for (int index = 0; index < 400; ++index) {
            const QList<QQuickItem *> controls = reachableControls();
            if (index >= controls.size())
                break;
            QQuickItem *control = controls.at(index);
            if (skip && skip(control))
                continue;
            const QString name = describe(control);
            SCOPED_TRACE(name.toStdString());
            press(control, how);
            putAway(before);
            for (const QString &warning : m_view.takeWarnings())
                ADD_FAILURE() << "pressing " << name.toStdString() << (how == Press::mouse ? " by mouse" : " by keyboard")
                              << " warned: " << warning.toStdString();
            if (restore)
                restore();
            m_view.settle();
            if (how == Press::mouse)
                pressed.append(name);
        }
    }
    return pressed;
}

} // namespace lumerant::test
