#pragma once

#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "design/QmlStores.h"

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace lumerant {
class ColorSchemeSource;
class FixedColorSchemeSource;
class LibraryStore;
class Localizer;
class Preferences;
class Theme;
} // namespace lumerant

namespace lumerant::test {

// The stores every screen reads, over private files: preferences in a fresh folder, the real
// text table, an empty library in a fresh data folder and a theme over a desktop scheme the test
// sets.
class FakeStores
{
public:
    FakeStores();
    ~FakeStores();
    FakeStores(const FakeStores &) = delete;
    FakeStores &operator=(const FakeStores &) = delete;

    Preferences &preferences() { return *m_preferences; }
    Localizer &localizer() { return *m_localizer; }
    Theme &theme() { return *m_theme; }
    LibraryStore &library() { return *m_library; }
    FixedColorSchemeSource &desktop() { return *m_desktop; }

    // "en", "ja", … or "system".
    void setLanguage(const QString &code);
    // "light", "dark" or "system".
    void setAppearance(const QString &mode);

    QHash<QString, QmlStores::Factory> factories();

private:
    QString m_folder;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<Localizer> m_localizer;
    std::unique_ptr<FixedColorSchemeSource> m_desktop;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<LibraryStore> m_library;
};

// Loads one real QML component offscreen and lets a test use it as a user would:
//
//     ViewHarness view;
//     view.stores().setLanguage("ja");
//     view.load("Lumerant.Design", "StatusCapsule", {{"statusText", "…"}});
//     EXPECT_EQ(view.text("statusCapsuleText"), "…");
//     view.click("someButton");
//
// Items are found by objectName anywhere below the root (visual and object children). Any warning
// logged while the harness lives (QML errors, binding errors, console.warn, Qt warnings) fails the
// current test when the harness is destroyed; takeWarnings() takes the ones a test expects.
class ViewHarness
{
public:
    explicit ViewHarness(QSize windowSize = QSize(1180, 763));
    ~ViewHarness();
    ViewHarness(const ViewHarness &) = delete;
    ViewHarness &operator=(const ViewHarness &) = delete;

    FakeStores &stores() { return m_stores; }
    QQmlEngine &engine() { return *m_engine; }
    // An extra store for the singletons of the QML modules, such as a fake root; before load().
    void addStore(const QString &name, QObject *store);

    // `import <module>; <type> {}` with the properties set before the first binding runs. A root
    // item goes into an offscreen window of the harness's size; a Window root is used as it is.
    // Null (and a test failure) when the component does not load.
    QQuickItem *load(const QString &module, const QString &type, const QVariantMap &properties = {});
    // A component written in the test, for slots and wrappers.
    QQuickItem *loadSource(const QByteArray &qml, const QVariantMap &properties = {});

    QQuickWindow *window() const { return m_window; }
    QQuickItem *root() const { return m_root; }

    // Null (and a test failure) when nothing has that name.
    QQuickItem *find(const QString &objectName) const;
    QObject *findObject(const QString &objectName) const;
    QString text(const QString &objectName) const;
    QSizeF size(const QString &objectName) const;
    bool isEnabled(const QString &objectName) const;
    // Visible on screen: the item and all its ancestors are visible.
    bool isVisible(const QString &objectName) const;
    QVariant property(const QString &objectName, const char *name) const;

    // Left click in the middle of the item.
    void click(const QString &objectName);
    void hover(const QString &objectName);
    // Gives the item focus and types the text.
    void typeText(const QString &objectName, const QString &text);
    void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void resizeWindow(QSize size);
    // Lets bindings, polish and layouts settle and, where the scene graph draws with the graphics
    // hardware's interface (on the private display), waits until a frame that took in this state
    // has been drawn and shown: with Qt Quick's threaded render loop that happens on the render
    // thread, after it synchronised with the items.
    void settle();
    // Whether the window's frames are drawn on a render thread of their own (known once one is).
    bool drawsOnRenderThread() const;

    QImage grab();
    // Writes <build>/screenshots/<stem>.png and returns the path.
    QString savePng(const QString &stem);

    QStringList takeWarnings();

private:
    // What the render thread reports of its frames.
    struct FrameLog;

    QQuickItem *place(QObject *created);
    void waitForFrame();

    FakeStores m_stores;
    std::unique_ptr<QQmlEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    std::unique_ptr<QQuickWindow> m_ownWindow;
    QObject *m_created = nullptr;
    QQuickItem *m_root = nullptr;
    QSize m_windowSize;
    QHash<QString, QmlStores::Factory> m_extraStores;
    bool m_installed = false;
    std::shared_ptr<FrameLog> m_frames;
};

// The language and appearance pairs every screenshot test renders: English and Japanese, light
// and dark. Use with INSTANTIATE_TEST_SUITE_P(…, screenshotVariants(), screenshotVariantName).
using ScreenshotVariant = std::pair<const char *, const char *>;
::testing::internal::ParamGenerator<ScreenshotVariant> screenshotVariants();
std::string screenshotVariantName(const ::testing::TestParamInfo<ScreenshotVariant> &variant);

} // namespace lumerant::test
