/*
 * Checks two text rules. Every text colour of the light and dark appearances must reach 4.5:1
 * contrast on each listed background of its own appearance. DesignRules::unbrokenWords must insert
 * word joiners where the cases below expect them, and applying it again must change nothing.
 */
#include <gtest/gtest.h>

#include <QColor>

#include "design/DesignRules.h"
#include "design/ThemeValues.h"
#include "support/views/ReadableText.h"

namespace lumerant {
namespace {

// Blends a possibly translucent colour onto an opaque one channel by channel with straight alpha,
// giving an opaque result; for example, red at alpha 0.25 over black gives red 0.25.
QColor over(const QColor &top, const QColor &below)
{
    const qreal alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + below.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + below.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + below.blueF() * (1 - alpha)));
}

// Every text colour of both appearances reads at 4.5:1 on the backgrounds texts sit on: the
// window, the cards and the workspace's panels (measured from rendered frames).
TEST(ReadableColours, EveryTextColourReadsOnEveryBackgroundOfItsAppearance)
{
    struct Appearance
    {
        const char *name;
        ThemeColors colors;
        QList<QColor> backgrounds;
    };
    const QList<Appearance> appearances{
        {"light", ThemeColors::light(), {QColor("#f8f8f8"), QColor("#e8e8e8"), QColor("#f8f8e8"), QColor("#ececec")}},
        {"dark", ThemeColors::dark(), {QColor("#282828"), QColor("#383838"), QColor("#382828"), QColor("#323232")}},
    };
    for (const Appearance &appearance : appearances) {
        const ThemeColors &colors = appearance.colors;
        const QList<std::pair<const char *, QColor>> texts{
            {"label", colors.label},         {"secondaryLabel", colors.secondaryLabel},
            {"tertiaryLabel", colors.tertiaryLabel}, {"accentText", colors.accentText},
            {"successText", colors.successText},     {"warningText", colors.warningText},
            {"failureText", colors.failureText}};
        for (const auto &[name, colour] : texts) {
            for (const QColor &background : appearance.backgrounds) {
                SCOPED_TRACE(std::string(appearance.name) + " " + name + " on " + background.name().toStdString());
                // Translucent text colours are first flattened onto the same background they are
                // measured against, so the ratio reflects the colour as drawn.
                EXPECT_GE(test::contrastRatio(over(colour, background), background), 4.5);
            }
        }
    }
}

TEST(ReadableColours, UnbrokenWordsJoinKatakanaWordsAndTheLastTwoCharactersOfScriptsThatBreakAnywhere)
{
    const DesignRules rules;
    // U+2060 is the Unicode word joiner, which forbids a line break between its neighbours without
    // adding visible width.
    const QChar joiner(0x2060);
    struct Case
    {
        QString text;
        QString expected;
    };
    // Latin text, text ending in punctuation, a final word of one character, a lone character and
    // the empty string come back unchanged. Han, Hangul and kana runs get a joiner before their
    // last character, and katakana pairs are joined throughout.
    const QList<Case> cases{
        {QStringLiteral("生成結果はまだありません"), QStringLiteral("生成結果はまだありませ") + joiner + QStringLiteral("ん")},
        {QStringLiteral("참고 이미지"), QStringLiteral("참고 이미") + joiner + QStringLiteral("지")},
        {QStringLiteral("查看说明"), QStringLiteral("查看说") + joiner + QStringLiteral("明")},
        {QStringLiteral("No results yet"), QStringLiteral("No results yet")},
        {QStringLiteral("結果。"), QStringLiteral("結果。")},
        {QStringLiteral("이미 지"), QStringLiteral("이미 지")},
        {QStringLiteral("ん"), QStringLiteral("ん")},
        {QStringLiteral("参考画像を追加またはドロップ"),
         QStringLiteral("参考画像を追加またはド") + joiner + QStringLiteral("ロ") + joiner + QStringLiteral("ッ") + joiner + QStringLiteral("プ")},
        {QStringLiteral("キューに追加"), QStringLiteral("キ") + joiner + QStringLiteral("ュ") + joiner + QStringLiteral("ーに追") + joiner + QStringLiteral("加")},
        {QStringLiteral("プロンプト・メモ"), QStringLiteral("プ") + joiner + QStringLiteral("ロ") + joiner + QStringLiteral("ン") + joiner
                                                 + QStringLiteral("プ") + joiner + QStringLiteral("ト・メ") + joiner + QStringLiteral("モ")},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(rules.unbrokenWords(c.text), c.expected);
        // The second pass must leave already-joined text as it is, so adding joiners more than
        // once yields the same string.
        EXPECT_EQ(rules.unbrokenWords(rules.unbrokenWords(c.text)), c.expected);
    }
}

} // namespace
} // namespace lumerant
