/*
 * Decides light or dark from the appearanceMode preference and the desktop's scheme, then builds
 * the colour set and the fonts from that result and the interface language. The constructor
 * computes all three values once and then connects three sources to update(): preference changes
 * (only for the appearance key), desktop scheme changes, and language changes when a localizer is
 * given. update() recomputes all three values together. m_notifier.remember() runs only after the
 * first values are in place, and update() ends with m_notifier.notify().
 */
#include "design/Theme.h"

#include "base/Preferences.h"
#include "design/SymbolTable.h"
#include "localisation/Localizer.h"

namespace lumerant {

Theme::Theme(Preferences &preferences, ColorSchemeSource &desktop, Localizer *localizer, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_desktop(desktop)
    , m_localizer(localizer)
{
    m_dark = resolvesDark(appearanceMode(), m_desktop.preferredScheme());
    m_colors = m_dark ? ThemeColors::dark() : ThemeColors::light();
    m_fonts = ThemeFonts::forLanguage(m_localizer ? m_localizer->languageCode() : QString());
    // Preferences::changed fires for every key, so only the appearance key reaches update(); other
    // settings never rebuild the theme.
    connect(&m_preferences, &Preferences::changed, this, [this](const QString &key) {
        if (key == appearanceModeKey)
            update();
    });
    connect(&m_desktop, &ColorSchemeSource::preferredSchemeChanged, this, &Theme::update);
    if (m_localizer)
        connect(m_localizer, &Localizer::languageChanged, this, &Theme::update);
    m_notifier.remember();
}

QString Theme::appearanceMode() const
{
    // An unset preference reads as "system", which resolvesDark treats like any other unknown
    // value: follow the desktop.
    return m_preferences.string(appearanceModeKey).value_or(QStringLiteral("system"));
}

QString Theme::symbolFontFamily() const
{
    return QString::fromLatin1(SymbolTable::fontFamily);
}

bool Theme::resolvesDark(const QString &appearanceMode, std::optional<ColorScheme> desktop)
{
    if (appearanceMode == QLatin1String("dark"))
        return true;
    if (appearanceMode == QLatin1String("light"))
        return false;
    // A desktop with no stated scheme is nullopt, which is unequal to dark, so it gives light.
    // "Dark" with a capital also lands here.
    return desktop == ColorScheme::dark;
}

void Theme::update()
{
    const bool dark = resolvesDark(appearanceMode(), m_desktop.preferredScheme());
    m_dark = dark;
    m_colors = dark ? ThemeColors::dark() : ThemeColors::light();
    // A null or deleted localizer passes an empty code, which forLanguage maps to the Japanese CJK
    // family.
    m_fonts = ThemeFonts::forLanguage(m_localizer ? m_localizer->languageCode() : QString());
    // update emits no signal of its own; the only signalling step is this call.
    m_notifier.notify();
}

} // namespace lumerant
