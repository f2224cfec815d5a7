/*
 * Checks that each view harness's QML engine resolves the Theme store installed in that engine,
 * not another's. It also checks that a store registered with no object, or with an object of the
 * wrong class, produces a warning naming the store. Each case builds its own harness, sets or
 * registers the store, then loads a small QML swatch and inspects the result.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QObject>

#include "design/ThemeValues.h"
#include "support/views/ViewHarness.h"

namespace lumerant {
namespace {

// Binds the rectangle's colour to the store's window background, so the rendered colour shows
// which Theme instance the engine resolved.
const QByteArray swatch = "import QtQuick\nimport Lumerant.Design\n"
                          "Rectangle { objectName: 'swatch'; color: Theme.colors.windowBackground }\n";

TEST(QmlStores, EachEngineReadsTheStoreInstalledInIt)
{
    test::ViewHarness light(QSize(50, 50));
    test::ViewHarness dark(QSize(50, 50));
    light.stores().setAppearance(QStringLiteral("light"));
    dark.stores().setAppearance(QStringLiteral("dark"));
    light.loadSource(swatch);
    dark.loadSource(swatch);

    EXPECT_EQ(light.property(QStringLiteral("swatch"), "color").value<QColor>(), ThemeColors::light().windowBackground);
    EXPECT_EQ(dark.property(QStringLiteral("swatch"), "color").value<QColor>(), ThemeColors::dark().windowBackground);
}

TEST(QmlStores, AStoreWithoutItsObjectIsReportedByName)
{
    QObject notATheme;
    const struct
    {
        const char *name;
        QObject *store;
        const char *message;
    } rows[] = {
        {"gone", nullptr, "the QML store Theme has no object in this engine"},
        {"wrong class", &notATheme, "the QML store Theme is a QObject and not a lumerant::Theme"},
    };
    // A fresh harness per row keeps one row's registration and warnings out of the next; the check
    // only needs the expected message somewhere among the collected warnings.
    for (const auto &row : rows) {
        test::ViewHarness view(QSize(50, 50));
        view.addStore(QStringLiteral("Theme"), row.store);
        view.loadSource(swatch);

        const QStringList warnings = view.takeWarnings();
        EXPECT_FALSE(warnings.filter(QString::fromLatin1(row.message)).isEmpty())
            << row.name << ": " << warnings.join(u'\n').toStdString();
    }
}

} // namespace
} // namespace lumerant
