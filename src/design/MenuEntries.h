#pragma once

#include <QList>
#include <QString>

#include "model/GenerationOptions.h"

namespace lumerant {

class Localizer;

// One row of a choice menu, built anew each time the menu opens so that texts, check marks and
// the row under the pointer follow the current selection and language.
struct MenuEntry
{
    enum class Kind { option, header, separator };
    Kind kind = Kind::option;
    QString title;
    QString value;
    bool checked = false;
};

struct CenteredMenuOption
{
    QString value;
    QString title;
};

namespace MenuEntries {

// The title of the first option with the selection as value, else the selection itself.
QString selectedTitle(const QList<CenteredMenuOption> &options, const QString &selection);
// Every option, checked where its value is the selection (all such, when values repeat).
QList<MenuEntry> centered(const QList<CenteredMenuOption> &options, const QString &selection);
// The three titled ratio groups; `original` is never offered.
QList<MenuEntry> aspectRatios(const Localizer &localizer, const QString &selection);
// The row the menu opens over: the first option whose value is the selection; -1 for none.
int positioningIndex(const QList<MenuEntry> &entries, const QString &selection);

} // namespace MenuEntries
} // namespace lumerant
