/*
 * Checks that every name in SymbolTable draws as exactly one glyph of the icon font, and that an
 * unknown name draws nothing. glyphCount lays the text out with Qt's text engine in the table's
 * font family and counts the glyphs it produced, so a ligature or badge the font lacks shows up as
 * several glyphs or a missing one.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QRawFont>
#include <QTextLayout>

#include "design/SymbolTable.h"
#include "support/views/ViewHarness.h"

namespace lumerant {
namespace {

// A ligature the font does not know comes out as its letters, one glyph each.
int glyphCount(const QString &text)
{
    QFont font(QString::fromLatin1(SymbolTable::fontFamily));
    font.setPixelSize(20);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int count = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        // Each run must come from the icon font itself, since a fallback font could supply glyphs
        // the icon font lacks.
        EXPECT_EQ(run.rawFont().familyName(), QString::fromLatin1(SymbolTable::fontFamily));
        // Glyph index 0 is the font's missing glyph; counting it as 100 keeps any missing
        // character far above the expected count of 1.
        for (const quint32 index : run.glyphIndexes())
            count += index != 0 ? 1 : 100;
    }
    return count;
}

TEST(SymbolTable, EveryLigatureAndBadgeIsOneGlyphOfTheIconFont)
{
    ASSERT_TRUE(QFontDatabase::families().contains(QString::fromLatin1(SymbolTable::fontFamily)))
        << "the icon font package is missing";
    for (auto it = SymbolTable::entries().constBegin(); it != SymbolTable::entries().constEnd(); ++it) {
        EXPECT_EQ(glyphCount(it->ligature), 1) << it.key().toStdString();
        if (!it->badge.isEmpty()) {
            EXPECT_EQ(glyphCount(it->badge), 1) << it.key().toStdString();
        }
    }
}

TEST(SymbolTable, UnknownNamesDrawNothing)
{
    // glyph() tests false for a name absent from the table, and a SymbolIcon with that name lays
    // out with width 0 while a known name gets a positive width.
    EXPECT_FALSE(SymbolTable::glyph(QStringLiteral("no.such.symbol")));
    test::ViewHarness view(QSize(60, 60));
    view.loadSource("import QtQuick\nimport Lumerant.Design\n"
                    "Row { SymbolIcon { objectName: 'known'; name: 'sparkles' }"
                    " SymbolIcon { objectName: 'unknown'; name: 'no.such.symbol' } }\n");
    EXPECT_GT(view.size(QStringLiteral("known")).width(), 0);
    EXPECT_EQ(view.size(QStringLiteral("unknown")).width(), 0);
}

} // namespace
} // namespace lumerant
