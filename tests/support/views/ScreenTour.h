#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QString>

class QQuickItem;

namespace lumerant::test {

class ViewHarness;

// One screen of a window the tour shows: `show` brings it up (a page, a mode, a sheet, a dialog),
// `leave` takes it down again so that the next stop starts from the plain window.
struct ScreenStop
{
    QString name;
    std::function<void()> show;
    std::function<void()> leave;
};

// Walks a window through its screens, for checks that must hold on every one of them:
//
//     ScreenTour tour(view);
//     tour.add({"settings", [&] { root.setPage("settings"); }, {}});
//     tour.visit([&](const QString &screen) { … check what the window shows … });
//
// It also finds the controls a user could reach on the screen shown and presses them by mouse or
// by keyboard, putting away what a press opened (pop-ups and in-window dialogs).
//
// While a tour lives, a control's tooltip opens as soon as the pointer rests on it: it does not
// wait out the press-and-hold interval, so that what a step finds open never depends on how fast
// the machine runs.
class ScreenTour
{
public:
    explicit ScreenTour(ViewHarness &view);
    ~ScreenTour();
    ScreenTour(const ScreenTour &) = delete;
    ScreenTour &operator=(const ScreenTour &) = delete;

    void add(ScreenStop stop);
    const QList<ScreenStop> &stops() const { return m_stops; }
    // Shows each stop in turn, calls `atStop` there and leaves it; the current stop's name goes
    // into failure messages.
    void visit(const std::function<void(const ScreenStop &stop)> &atStop);

    // Buttons, switches, check boxes, menu items, combo boxes, text fields and items made clickable
    // by a mouse area or a tap handler (links, rows, cards) that are visible,
    // enabled and whose centre lies in the window or in a scrollable area, in drawing order.
    QList<QQuickItem *> reachableControls() const;
    // The same controls, enabled or not: what the user sees of them on the screen shown.
    QList<QQuickItem *> shownControls() const;
    // A short label for failure messages: object name, type and text.
    static QString describe(const QQuickItem *control);
    // Scrolls the control's scrollable areas until its centre is in their view and lets the window
    // settle; whether the user now sees it (false when scrolling dropped it, as a list's row).
    bool bringIntoView(QQuickItem *control);

    enum class Press { mouse, keyboard };
    // Clicks the control's centre, or, when Tab reaches it, gives it focus and presses Space
    // (types into a text field).
    // False when the control cannot be pressed that way.
    bool press(QQuickItem *control, Press how);
    // A check press() makes of every control just before it presses it, the tour's own presses
    // included (the rows of a menu, the buttons of a dialog).
    void checkBeforeEachPress(std::function<void(QQuickItem *control)> check) { m_beforePress = std::move(check); }
    // Puts away the pop-ups and in-window dialogs opened since `before`, topmost first, as a user
    // would: Escape (Return for a dialog with one button), and closes what stays open. An
    // in-window dialog a key press opened gives the focus back to the control pressed, where the
    // user left off.
    void putAway(const QList<QPointer<QObject>> &before);
    // Pop-ups open now and in-window dialogs presented now.
    QList<QPointer<QObject>> openLayers() const;
    // What an open layer draws into and a screen reader reads as the dialog: a pop-up's item, an
    // in-window dialog's body (null while it has none).
    QQuickItem *layerItem(QObject *layer) const;

    // Presses every reachable control of the screen shown, each by mouse and by keyboard, and
    // by mouse each control of what a press opened (the rows of a menu, the buttons of a dialog);
    // puts away what was opened and calls `restore` to show the screen again (a press may leave it).
    // Any warning logged meanwhile fails the test, naming the control. `skip` names controls
    // that must not be pressed here (they end the test's window). Returns the controls pressed.
    QStringList pressEverything(const std::function<void()> &restore, const std::function<bool(const QQuickItem *)> &skip = {});

private:
    // The reachable controls inside the pop-ups and dialogs opened since `before`.
    QList<QQuickItem *> openedControls(const QList<QPointer<QObject>> &before) const;
    // Presses the index-th reachable control unless it is skipped or cannot be brought into view.
    bool pressAt(int index, Press how, const std::function<bool(const QQuickItem *)> &skip, QString *name,
                 QPointer<QQuickItem> *pressed = nullptr);
    void failOnWarnings(const QString &what);
    // When the key press of `control` opened a dialog (in-window, or a sheet): puts it away and
    // expects the focus back on the control.
    void expectFocusBackAfterDialog(const QList<QPointer<QObject>> &before, const QPointer<QQuickItem> &control);

    ViewHarness &m_view;
    QList<ScreenStop> m_stops;
    int m_tipDelay;
    std::function<void(QQuickItem *)> m_beforePress;
};

} // namespace lumerant::test
