/*
 * Builds the rows of choice menus as MenuEntry lists and finds the title and the opening row for a
 * selection. Each call builds a fresh list from its arguments, so one selection string drives the
 * titles, the check marks and the row the menu opens over.
 */
#include "design/MenuEntries.h"

#include "localisation/AspectRatioTitles.h"
#include "localisation/Localizer.h"

namespace lumerant::MenuEntries {

QString selectedTitle(const QList<CenteredMenuOption> &options, const QString &selection)
{
    for (const CenteredMenuOption &option : options) {
        if (option.value == selection)
            return option.title;
    }
    return selection;
}

QList<MenuEntry> centered(const QList<CenteredMenuOption> &options, const QString &selection)
{
    QList<MenuEntry> entries;
    for (const CenteredMenuOption &option : options)
        entries.append({MenuEntry::Kind::option, option.title, option.value, option.value == selection});
    return entries;
}

QList<MenuEntry> aspectRatios(const Localizer &localizer, const QString &selection)
{
    using Ratio = AspectRatioOption;
    const struct
    {
        const char *titleKey;
        QList<Ratio> options;
    } groups[] = {
        {"ratioCommonGroup", {Ratio::square, Ratio::threeFour, Ratio::fourFive}},
        {"ratioDesktopGroup", {Ratio::sixteenNine, Ratio::sixteenTen, Ratio::twentyOneNine}},
        {"ratioMobileGroup", {Ratio::nineSixteen, Ratio::nineNineteenFive, Ratio::nineTwenty}},
    };
    QList<MenuEntry> entries;
    for (const auto &group : groups) {
        // A separator goes between groups only, never before the first.
        if (!entries.isEmpty())
            entries.append({MenuEntry::Kind::separator, {}, {}, false});
        // Headers and separators carry empty values; positioningIndex skips them by kind, so an
        // empty selection cannot land on one.
        entries.append({MenuEntry::Kind::header, localizer.t(QString::fromLatin1(group.titleKey)), {}, false});
        for (const Ratio option : group.options) {
            const QString value = rawValue(option);
            // Option values come from rawValue, so the selection must be in that form to check a
            // row.
            entries.append({MenuEntry::Kind::option, title(option, localizer), value, value == selection});
        }
    }
    return entries;
}

int positioningIndex(const QList<MenuEntry> &entries, const QString &selection)
{
    for (int index = 0; index < entries.size(); ++index) {
        if (entries.at(index).kind == MenuEntry::Kind::option && entries.at(index).value == selection)
            return index;
    }
    return -1;
}

} // namespace lumerant::MenuEntries
