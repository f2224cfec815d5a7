#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

// The colours of one appearance: the brand palette and the system colour roles the screens use.
// A value type, so QML reads `Theme.colors.secondaryLabel` and re-evaluates when the theme flips.
struct ThemeColors
{
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QColor ink MEMBER ink)
    Q_PROPERTY(QColor coral MEMBER coral)
    Q_PROPERTY(QColor accent MEMBER coral)
    // Coral as a text colour: deepened in light and lightened in dark, so that accent texts (a
    // selected row, a link, a count) read at 4.5:1 where the brand coral itself would not.
    Q_PROPERTY(QColor accentText MEMBER accentText)
    // The ring around the control that has the keyboard's focus: 3:1 or more against every
    // background a control sits on, so it is seen wherever the focus goes.
    Q_PROPERTY(QColor focusRing MEMBER focusRing)
    // Green, orange and red status texts, adjusted for the same reason.
    Q_PROPERTY(QColor successText MEMBER successText)
    Q_PROPERTY(QColor warningText MEMBER warningText)
    Q_PROPERTY(QColor failureText MEMBER failureText)
    // The same text colours under the role names the queue's presentation gives ("red", "green",
    // "coral", …), read as `Theme.colors[role + "Text"]`.
    Q_PROPERTY(QColor redText MEMBER failureText)
    Q_PROPERTY(QColor greenText MEMBER successText)
    Q_PROPERTY(QColor coralText MEMBER accentText)
    Q_PROPERTY(QColor primaryText MEMBER label)
    Q_PROPERTY(QColor secondaryText MEMBER secondaryLabel)
    Q_PROPERTY(QColor whiteText MEMBER white)
    // The knob of the settings switch: white in light, a light grey in dark.
    Q_PROPERTY(QColor switchKnob MEMBER switchKnob)
    Q_PROPERTY(QColor sand MEMBER sand)
    Q_PROPERTY(QColor cream MEMBER cream)
    Q_PROPERTY(QColor staffGold MEMBER staffGold)
    Q_PROPERTY(QColor windowBackground MEMBER windowBackground)
    Q_PROPERTY(QColor controlBackground MEMBER controlBackground)
    Q_PROPERTY(QColor textBackground MEMBER textBackground)
    Q_PROPERTY(QColor sidebarBackground MEMBER sidebarBackground)
    Q_PROPERTY(QColor label MEMBER label)
    Q_PROPERTY(QColor primary MEMBER label)
    Q_PROPERTY(QColor secondaryLabel MEMBER secondaryLabel)
    Q_PROPERTY(QColor secondary MEMBER secondaryLabel)
    Q_PROPERTY(QColor tertiaryLabel MEMBER tertiaryLabel)
    Q_PROPERTY(QColor quaternaryLabel MEMBER quaternaryLabel)
    Q_PROPERTY(QColor separator MEMBER separator)
    Q_PROPERTY(QColor fill MEMBER fill)
    Q_PROPERTY(QColor secondaryFill MEMBER secondaryFill)
    Q_PROPERTY(QColor shadow MEMBER shadow)
    Q_PROPERTY(QColor red MEMBER red)
    Q_PROPERTY(QColor orange MEMBER orange)
    Q_PROPERTY(QColor yellow MEMBER yellow)
    Q_PROPERTY(QColor green MEMBER green)
    Q_PROPERTY(QColor blue MEMBER blue)
    Q_PROPERTY(QColor purple MEMBER purple)
    Q_PROPERTY(QColor gray MEMBER gray)
    Q_PROPERTY(QColor white MEMBER white)

public:
    QColor ink, coral, sand, cream, staffGold, accentText, focusRing, successText, warningText, failureText, switchKnob;
    QColor windowBackground, controlBackground, textBackground, sidebarBackground;
    QColor label, secondaryLabel, tertiaryLabel, quaternaryLabel, separator;
    QColor fill, secondaryFill, shadow;
    QColor red, orange, yellow, green, blue, purple, gray, white;

    static ThemeColors light();
    static ThemeColors dark();
    bool operator==(const ThemeColors &) const = default;
};

// The text styles, sized like the desktop platform the screens were drawn for (pixels). Weights
// and designs are set by each view on top: `font: Theme.fonts.caption; font.weight: Font.DemiBold`.
struct ThemeFonts
{
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(QFont largeTitle MEMBER largeTitle)
    Q_PROPERTY(QFont title MEMBER title)
    Q_PROPERTY(QFont title2 MEMBER title2)
    Q_PROPERTY(QFont title3 MEMBER title3)
    Q_PROPERTY(QFont headline MEMBER headline)
    Q_PROPERTY(QFont body MEMBER body)
    Q_PROPERTY(QFont callout MEMBER callout)
    Q_PROPERTY(QFont subheadline MEMBER subheadline)
    Q_PROPERTY(QFont footnote MEMBER footnote)
    Q_PROPERTY(QFont caption MEMBER caption)
    Q_PROPERTY(QFont caption2 MEMBER caption2)

public:
    QFont largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2;

    // The fonts for texts in the given language code ("zhHans", "ko", "en", "ja"): the CJK
    // family matching the language comes first among the fallbacks, so shared Han characters take
    // that language's forms.
    static ThemeFonts forLanguage(const QString &languageCode);
    bool operator==(const ThemeFonts &) const = default;
};

} // namespace lumerant
