/*
 * Hosts a QML component in a window for view tests and waits until that window has settled. A
 * process-wide message handler, counted by listeners, collects warnings and errors; tests take
 * them with takeWarnings, and the destructor turns any left over into failures. FakeStores builds
 * preferences, a localizer, a theme and a library in a fresh folder and offers them as QML stores;
 * loadSource installs them into the engine before the first component is created. place puts the
 * created item in a window of its own, or uses a created window, then shows and activates it.
 * settle pumps events, polishing and background pools, and waits for a rendered frame when the
 * renderer is RHI-based; the find, click, key and text helpers go through QTest and settle after
 * each step.
 */
#include "support/views/ViewHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRunnable>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtQuickTest/quicktest.h>
#include <QtQml/qqmlextensionplugin.h>

#include "base/Background.h"
#include "base/Preferences.h"
#include "design/AccessibleItemStates.h"
#include "design/Theme.h"
#include "library/LibraryStore.h"
#include "localisation/LocalizationTable.h"
#include "localisation/Localizer.h"
#include "platform/ColorSchemeSource.h"
#include "support/TestEnvironment.h"

// Links the statically built design QML plugin so that its module can be imported.
Q_IMPORT_QML_PLUGIN(Lumerant_DesignPlugin)

namespace lumerant::test {
namespace {

// Messages of the platform itself that say nothing about the component under test.
bool isPlatformNoise(const QString &message)
{
    return message.contains(QLatin1String("does not support propagateSizeHints"));
}

struct WarningLog
{
    QMutex mutex;
    QStringList messages;
    // Counts live harnesses: the handler is installed for the first and the previous one is put
    // back when the last goes.
    int listeners = 0;
    // The handler installed before, to which each message is passed on.
    QtMessageHandler previous = nullptr;
};

WarningLog &warningLog()
{
    // A function-local static, built on first use and shared by all harnesses.
    static WarningLog log;
    return log;
}

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    WarningLog &log = warningLog();
    // Debug and info messages are not kept; warnings, criticals and fatals are.
    if (type != QtDebugMsg && type != QtInfoMsg && !isPlatformNoise(message)) {
        // The mutex guards the list, since a message handler can be called from any thread that
        // logs.
        const QMutexLocker lock(&log.mutex);
        log.messages.append(message);
    }
    // Each message still reaches the handler that was installed before.
    if (log.previous)
        log.previous(type, context, message);
}

void listenForWarnings()
{
    WarningLog &log = warningLog();
    // Only the first listener installs the handler, so nested harnesses do not chain it onto
    // itself.
    if (log.listeners++ == 0)
        log.previous = qInstallMessageHandler(collectWarnings);
}

void stopListening()
{
    WarningLog &log = warningLog();
    if (--log.listeners == 0)
        qInstallMessageHandler(log.previous);
}

// Gives each FakeStores its own numbered folder under the isolated root.
int folderCounter = 0;

// Generous: a loaded machine draws a frame of the software rasteriser late, and a wait on a
// condition ends as soon as it holds.
constexpr int patience = 60000;

// Runs this thread's events, sleeping until the next one comes, until `done` holds or the patience
// runs out. What makes `done` hold on another thread posts an event here to wake it.
bool waitUntil(const std::function<bool()> &done)
{
    // A single-shot timer bounds the wait; it can only run out while events are processed, which
    // the loop does.
    QTimer limit;
    limit.setSingleShot(true);
    limit.start(patience);
    while (!done()) {
        if (!limit.isActive())
            return false;
        // Blocks until some event arrives, so a change made on another thread must post an event
        // here to end the wait promptly.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Deferred deletes are sent explicitly, since processEvents does not run them here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace

// Set by the window's signals and by a job on its render thread, read on the test's thread.
struct ViewHarness::FrameLog
{
    // Set on afterAnimating: the window has started its next update.
    std::atomic<bool> polished = false;
    // Set by the render job queued after that hand-over.
    std::atomic<bool> drawn = false;
    // Whether frameSwapped last came on a thread other than the application's.
    std::atomic<bool> onRenderThread = false;
};

FakeStores::FakeStores()
    : m_folder(isolatedRoot() + QStringLiteral("/views/") + QString::number(++folderCounter))
{
    QDir().mkpath(m_folder);
    m_preferences = std::make_unique<Preferences>(QStringLiteral("view-test"), m_folder + QStringLiteral("/config"));
    // The language is stored before the localizer is built from these preferences.
    m_preferences->setString(QStringLiteral("appLanguage"), QStringLiteral("en"));
    m_localizer = std::make_unique<Localizer>(*m_preferences, LocalizationTable::builtIn());
    m_desktop = std::make_unique<FixedColorSchemeSource>(ColorScheme::light);
    // Built last among these, from the preferences, the fixed light scheme source and the
    // localizer.
    m_theme = std::make_unique<Theme>(*m_preferences, *m_desktop, m_localizer.get());
    m_library = std::make_unique<LibraryStore>(Persistence(m_folder + QStringLiteral("/data")));
}

FakeStores::~FakeStores() = default;

void FakeStores::setLanguage(const QString &code)
{
    m_localizer->setSelected(code);
}

void FakeStores::setAppearance(const QString &mode)
{
    m_preferences->setString(Theme::appearanceModeKey, mode);
}

QHash<QString, QmlStores::Factory> FakeStores::factories()
{
    return {
        {QStringLiteral("Localizer"), QmlStores::existing(m_localizer.get())},
        {QStringLiteral("Theme"), QmlStores::existing(m_theme.get())},
        {QStringLiteral("Library"), QmlStores::existing(m_library.get())},
    };
}

ViewHarness::ViewHarness(QSize windowSize)
    : m_engine(std::make_unique<QQmlEngine>())
    , m_windowSize(windowSize)
{
    // Starts collecting warnings before anything loads; stopListening in the destructor ends it.
    listenForWarnings();
    installAccessibleItemStates();
    // Lets imports find modules under qrc:/.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
}

ViewHarness::~ViewHarness()
{
    // The created object goes before its window and before the engine that built it.
    delete m_created;
    m_ownWindow.reset();
    m_engine.reset();
    // Runs the deleteLater calls queued by the teardown, so their warnings are still caught below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QString &warning : takeWarnings())
        ADD_FAILURE() << "warning while the view was loaded: " << warning.toStdString();
    stopListening();
}

void ViewHarness::addStore(const QString &name, QObject *store)
{
    // Extra stores are merged in at the first load; one added after that is not installed.
    m_extraStores.insert(name, QmlStores::existing(store));
}

QQuickItem *ViewHarness::load(const QString &module, const QString &type, const QVariantMap &properties)
{
    // Builds a one-line QML source: module X and type Y give "import QtQuick", "import X" and "Y
    // {}".
    const QByteArray source = QStringLiteral("import QtQuick\nimport %1\n%2 {}\n").arg(module, type).toUtf8();
    return loadSource(source, properties);
}

QQuickItem *ViewHarness::loadSource(const QByteArray &qml, const QVariantMap &properties)
{
    // Stores are installed once per harness, at the first load.
    if (!m_installed) {
        QHash<QString, QmlStores::Factory> factories = m_stores.factories();
        // An extra store with the same name as a fake one replaces it.
        factories.insert(m_extraStores);
        QmlStores::install(*m_engine, factories);
        m_installed = true;
    }
    QQmlComponent component(m_engine.get());
    // The qrc URL gives the source a base for relative imports and a name in error messages.
    component.setData(qml, QUrl(QStringLiteral("qrc:/lumerant-view-test/Loaded.qml")));
    if (component.isError()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    // The given properties are set while the object is created, not after.
    QObject *created = component.createWithInitialProperties(properties);
    if (!created) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    return place(created);
}

QQuickItem *ViewHarness::place(QObject *created)
{
    m_created = created;
    // A window component is used as it is; a plain item gets a window the harness owns.
    if (auto *window = qobject_cast<QQuickWindow *>(created)) {
        m_window = window;
        m_root = window->contentItem();
        window->resize(m_windowSize);
    } else if (auto *item = qobject_cast<QQuickItem *>(created)) {
        m_ownWindow = std::make_unique<QQuickWindow>();
        m_window = m_ownWindow.get();
        m_window->resize(m_windowSize);
        m_root = item;
        item->setParentItem(m_window->contentItem());
        // Only when both width and height are unset: the implicit size first, else the window's;
        // e.g. an implicit size of 0×120 in an 800×600 window gives 800×120.
        if (item->width() <= 0 && item->height() <= 0) {
            item->setWidth(item->implicitWidth() > 0 ? item->implicitWidth() : m_windowSize.width());
            item->setHeight(item->implicitHeight() > 0 ? item->implicitHeight() : m_windowSize.height());
        }
    } else {
        ADD_FAILURE() << "the component is neither an item nor a window";
        return nullptr;
    }
    // A new frame log for each placed window; the lambdas hold a shared copy, so it lives as long
    // as the connections do.
    m_frames = std::make_shared<FrameLog>();
    const std::shared_ptr<FrameLog> frames = m_frames;
    QObject::connect(m_window, &QQuickWindow::afterAnimating, m_window, [frames] { frames->polished = true; });
    QObject::connect(m_window, &QQuickWindow::frameSwapped, m_window, [frames] {
        // A direct connection, so the lambda runs on the thread that emits frameSwapped.
        frames->onRenderThread = QThread::currentThread() != QCoreApplication::instance()->thread();
    }, Qt::DirectConnection);
    m_window->show();
    m_window->requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window, patience));
    // Keys and shortcuts go to the focus window.
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_window, patience));
    // Returns only after a settle, so tests start from a finished layout.
    settle();
    return m_root;
}

QObject *ViewHarness::findObject(const QString &objectName) const
{
    // Nothing loaded yet, so nothing can be found.
    if (!m_created)
        return nullptr;
    if (m_created->objectName() == objectName)
        return m_created;
    // QObject children are searched first, recursively.
    if (QObject *found = m_created->findChild<QObject *>(objectName))
        return found;
    // Items placed by repeaters, loaders and layouts are visual children, not always QObject ones;
    // popups live in the overlay, a sibling of the content item.
    QQuickItem *top = m_window->contentItem();
    while (top->parentItem())
        top = top->parentItem();
    // Then breadth-first over visual children from the top item, asking each item's QObject
    // children too.
    QList<QQuickItem *> pending{top};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == objectName)
            return item;
        if (QObject *found = item->findChild<QObject *>(objectName))
            return found;
        pending.append(item->childItems());
    }
    return nullptr;
}

QQuickItem *ViewHarness::find(const QString &objectName) const
{
    // Fails the test when nothing by that name is an item.
    auto *item = qobject_cast<QQuickItem *>(findObject(objectName));
    if (!item)
        ADD_FAILURE() << "no item named " << objectName.toStdString();
    return item;
}

QString ViewHarness::text(const QString &objectName) const
{
    QObject *object = findObject(objectName);
    if (!object) {
        ADD_FAILURE() << "no item named " << objectName.toStdString();
        return {};
    }
    return object->property("text").toString();
}

QSizeF ViewHarness::size(const QString &objectName) const
{
    const QQuickItem *item = find(objectName);
    return item ? item->size() : QSizeF();
}

bool ViewHarness::isEnabled(const QString &objectName) const
{
    const QQuickItem *item = find(objectName);
    return item && item->isEnabled();
}

bool ViewHarness::isVisible(const QString &objectName) const
{
    // Unlike find, this does not fail the test when the item is absent; an item in another window
    // counts as not visible.
    const QQuickItem *item = qobject_cast<QQuickItem *>(findObject(objectName));
    return item && item->isVisible() && item->window() == m_window;
}

QVariant ViewHarness::property(const QString &objectName, const char *name) const
{
    const QObject *object = findObject(objectName);
    if (!object)
        ADD_FAILURE() << "no item named " << objectName.toStdString();
    return object ? object->property(name) : QVariant();
}

void ViewHarness::click(const QString &objectName)
{
    const QQuickItem *item = find(objectName);
    if (!item)
        return;
    const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre);
    settle();
}

void ViewHarness::hover(const QString &objectName)
{
    const QQuickItem *item = find(objectName);
    if (!item)
        return;
    QTest::mouseMove(m_window, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    settle();
}

void ViewHarness::typeText(const QString &objectName, const QString &text)
{
    QQuickItem *item = find(objectName);
    if (!item)
        return;
    // Focus comes first, so the characters go to this item; each one is sent as its own key click
    // with no key code.
    item->forceActiveFocus(Qt::OtherFocusReason);
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, m_window, Qt::Key_unknown, QString(character), Qt::NoModifier);
    settle();
}

void ViewHarness::pressKey(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(m_window, Qt::Key(key), modifiers);
    settle();
}

void ViewHarness::resizeWindow(QSize size)
{
    m_windowSize = size;
    if (m_window)
        m_window->resize(size);
    // Only an item the harness placed follows the new size; a window component resizes along with
    // its window.
    if (m_ownWindow && m_root) {
        m_root->setSize(size);
    }
    settle();
}

void ViewHarness::settle()
{
    // Settled once three turns in a row find no layout waiting to be polished (layouts arrange
    // their items when the window polishes) and no work on the background pools, whose answers
    // come back as events: however long a loaded machine takes over them.
    const QDeadlineTimer deadline(patience);
    // Any polish or pool activity resets the count; e.g. a busy turn after two quiet ones means
    // three more quiet turns are needed.
    for (int quietTurns = 0; quietTurns < 3;) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bool quiet = true;
        // A pending polish is waited out, and the turn counts as busy.
        if (m_window && QQuickTest::qIsPolishScheduled(m_window)) {
            EXPECT_TRUE(QQuickTest::qWaitForPolish(m_window, patience));
            quiet = false;
        }
        for (const BackgroundPriority priority :
             {BackgroundPriority::Utility, BackgroundPriority::UserInitiated, BackgroundPriority::ImageDecoding,
              BackgroundPriority::Thumbnail}) {
            // Waits at most 10 ms for each busy pool, then loops, so the events its jobs posted
            // get processed.
            if (backgroundPool(priority).activeThreadCount() > 0) {
                backgroundPool(priority).waitForDone(10);
                quiet = false;
            }
        }
        quietTurns = quiet ? quietTurns + 1 : 0;
        // The deadline is checked only on a busy turn, so quiet turns past it can still finish the
        // count.
        if (!quiet && deadline.hasExpired()) {
            ADD_FAILURE() << "the window did not settle within " << patience << " ms";
            break;
        }
    }
    // The software scene graph offscreen draws only when grabbed.
    if (m_window && m_window->isExposed()
        && QSGRendererInterface::isApiRhiBased(m_window->rendererInterface()->graphicsApi()))
        waitForFrame();
}

void ViewHarness::waitForFrame()
{
    // The window polishes its items and hands their state to the render thread, this thread
    // waiting, when it next updates; the render thread then draws a frame unless nothing changed
    // since the last one. A job queued for it after that hand-over runs once that frame is shown.
    // Forcing a full frame at every settle would draw many unchanged ones.
    m_frames->polished = false;
    m_frames->drawn = false;
    m_window->requestUpdate();
    const bool handedOver = waitUntil([this] { return m_frames->polished.load(); });
    EXPECT_TRUE(handedOver) << "the window did not update within " << patience << " ms";
    if (!handedOver)
        return;
    const std::shared_ptr<FrameLog> frames = m_frames;
    // The job marks the frame drawn and posts an empty call to the main thread, which wakes
    // waitUntil from its sleep.
    m_window->scheduleRenderJob(QRunnable::create([frames] {
        frames->drawn = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }), QQuickWindow::NoStage);
    EXPECT_TRUE(waitUntil([this] { return m_frames->drawn.load(); }))
        << "the render thread did not finish its frame within " << patience << " ms";
}

bool ViewHarness::drawsOnRenderThread() const
{
    // False before a window has been placed, and until frameSwapped comes on another thread.
    return m_frames && m_frames->onRenderThread;
}

QImage ViewHarness::grab()
{
    settle();
    // Settles first so the image shows the finished layout; a null image without a window.
    return m_window ? m_window->grabWindow() : QImage();
}

QString ViewHarness::savePng(const QString &stem)
{
    // The folder is fixed at build time.
    const QString folder = QStringLiteral(LUMERANT_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    // A file already at that path is overwritten.
    const QString path = folder + QLatin1Char('/') + stem + QStringLiteral(".png");
    const QImage image = grab();
    EXPECT_FALSE(image.isNull()) << "nothing to grab for " << stem.toStdString();
    EXPECT_TRUE(image.save(path)) << "cannot write " << path.toStdString();
    return path;
}

::testing::internal::ParamGenerator<ScreenshotVariant> screenshotVariants()
{
    // Four variants: English and Japanese, each in light and dark.
    return ::testing::Values(ScreenshotVariant{"en", "light"}, ScreenshotVariant{"en", "dark"},
                             ScreenshotVariant{"ja", "light"}, ScreenshotVariant{"ja", "dark"});
}

std::string screenshotVariantName(const ::testing::TestParamInfo<ScreenshotVariant> &variant)
{
    // E.g. {"ja", "dark"} gives the test suffix ja_dark.
    return std::string(variant.param.first) + "_" + variant.param.second;
}

QStringList ViewHarness::takeWarnings()
{
    WarningLog &log = warningLog();
    const QMutexLocker lock(&log.mutex);
    // Empties the log under the lock and returns what it held, so each warning is taken once.
    return std::exchange(log.messages, {});
}

} // namespace lumerant::test
