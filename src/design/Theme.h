#pragma once

#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "base/PropertyChangeNotifier.h"
#include "design/ThemeValues.h"
#include "platform/ColorSchemeSource.h"

namespace lumerant {

class Localizer;
class Preferences;

// Light or dark, and the colours and fonts that go with it, for every view. The preference
// `appearanceMode` ("light", "dark", anything else follows the desktop) is followed live, and so
// are the desktop's scheme and the interface language (which picks the CJK font forms).
//
// QML reads it as the singleton `Theme` of `import Lumerant.Design`.
class Theme final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
    Q_PROPERTY(QString appearanceMode READ appearanceMode NOTIFY appearanceModeChanged)
    Q_PROPERTY(lumerant::ThemeColors colors READ colors NOTIFY colorsChanged)
    Q_PROPERTY(lumerant::ThemeFonts fonts READ fonts NOTIFY fontsChanged)
    Q_PROPERTY(QString symbolFontFamily READ symbolFontFamily CONSTANT)

public:
    static inline const QString appearanceModeKey = QStringLiteral("appearanceMode");

    // `localizer` may be null: the fonts then take the Japanese forms.
    Theme(Preferences &preferences, ColorSchemeSource &desktop, Localizer *localizer = nullptr,
          QObject *parent = nullptr);

    bool isDark() const { return m_dark; }
    QString appearanceMode() const;
    const ThemeColors &colors() const { return m_colors; }
    const ThemeFonts &fonts() const { return m_fonts; }
    QString symbolFontFamily() const;

    // "dark" and "light" (exactly, case-sensitive) force the scheme; anything else follows the
    // desktop, light when the desktop states no preference.
    static bool resolvesDark(const QString &appearanceMode, std::optional<ColorScheme> desktop);

Q_SIGNALS:
    void darkChanged();
    void appearanceModeChanged();
    void colorsChanged();
    void fontsChanged();

private:
    void update();

    Preferences &m_preferences;
    ColorSchemeSource &m_desktop;
    QPointer<Localizer> m_localizer;
    bool m_dark = false;
    ThemeColors m_colors;
    ThemeFonts m_fonts;
    PropertyChangeNotifier m_notifier{*this};
};

} // namespace lumerant
