#pragma once

#include <optional>

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

// How one system symbol name is drawn with the Material Icons font: a main ligature and, where
// no single icon says the same thing, a smaller badge ligature in the bottom-trailing corner.
struct SymbolGlyph
{
    QString ligature;
    QString badge;
};

// Every symbol name the screens use, mapped to the icon font. Names missing from the table draw
// nothing rather than their name as text.
class SymbolTable
{
public:
    static constexpr auto fontFamily = "Material Icons";

    static std::optional<SymbolGlyph> glyph(const QString &symbolName);
    static const QHash<QString, SymbolGlyph> &entries();
};

// The table for QML: `Symbols.ligature("sparkles")`.
class Symbols : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    using QObject::QObject;

    QString fontFamily() const { return QString::fromLatin1(SymbolTable::fontFamily); }
    Q_INVOKABLE QString ligature(const QString &symbolName) const;
    Q_INVOKABLE QString badge(const QString &symbolName) const;
};

} // namespace lumerant
