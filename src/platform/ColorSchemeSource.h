#pragma once

#include <optional>

#include <QObject>

namespace lumerant {

enum class ColorScheme { light, dark };

// The desktop's light or dark preference. Qt 6.4 has no colour-scheme hint, so the real source
// asks the desktop portal and falls back to the palette; tests use a fake they can flip.
class ColorSchemeSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Absent while the desktop states no preference.
    virtual std::optional<ColorScheme> preferredScheme() const = 0;

Q_SIGNALS:
    void preferredSchemeChanged();
};

// A source whose answer the owner sets; for tests and for desktops without any signal.
class FixedColorSchemeSource final : public ColorSchemeSource
{
    Q_OBJECT

public:
    explicit FixedColorSchemeSource(std::optional<ColorScheme> scheme = std::nullopt, QObject *parent = nullptr);

    std::optional<ColorScheme> preferredScheme() const override { return m_scheme; }
    void setPreferredScheme(std::optional<ColorScheme> scheme);

private:
    std::optional<ColorScheme> m_scheme;
};

} // namespace lumerant
