/*
 * Exposes the design rules to QML as one singleton. Each invokable converts QML arguments (variant
 * lists and maps, density, style and policy names) into C++ types. It then calls LayoutFormulas,
 * ComponentStyles, MenuEntries, the status styles or LanguageJoins, and converts the results back
 * into maps keyed as the header lists them. Texts that depend on the language come from the
 * engine's Localizer store, looked up again on every call. Without that store, the ratio menu
 * comes back empty, ratio titles come back as their raw selection, and menu button names are
 * joined as AppLanguage::en would join them.
 */
#include "design/DesignRules.h"

#include <QQmlEngine>

#include "design/ComponentStyles.h"
#include "design/LanguageChoices.h"
#include "design/LayoutFormulas.h"
#include "design/MenuEntries.h"
#include "design/QmlStores.h"
#include "localisation/AspectRatioTitles.h"
#include "localisation/LanguageJoins.h"
#include "localisation/Localizer.h"
#include "design/StatusStyles.h"

namespace lumerant {

QVariantMap DesignRules::statusCapsule(const QString &verificationStatus, const QString &tone) const
{
    // Only the symbol and colour role reach QML.
    const SymbolLook look = statusCapsuleLook(verificationStatus, tone);
    return {{QStringLiteral("symbol"), look.symbol}, {QStringLiteral("colorRole"), look.colorRole}};
}

QVariantMap DesignRules::verificationBadge(const QString &verificationStatus) const
{
    const VerificationLook look = verificationLook(verificationStatus);
    return {{QStringLiteral("symbol"), look.look.symbol},
            {QStringLiteral("colorRole"), look.look.colorRole},
            {QStringLiteral("labelKey"), look.labelKey},
            {QStringLiteral("helpKey"), look.helpKey}};
}

QColor DesignRules::withAlpha(const QColor &color, qreal alpha) const
{
    QColor result = color;
    // Multiplies the colour's own alpha rather than replacing it: a colour at 0.5 with alpha 0.4
    // ends at 0.2.
    result.setAlphaF(float(color.alphaF() * alpha));
    return result;
}

} // namespace lumerant

namespace lumerant {

QStringList DesignRules::languageChoices() const
{
    QStringList list;
    // Keeps the order lumerantLanguageChoices gives, each language as its raw string value.
    for (const AppLanguage language : lumerantLanguageChoices())
        list.append(rawValue(language));
    return list;
}

} // namespace lumerant

namespace lumerant {
namespace {

QList<CenteredMenuOption> menuOptions(const QVariantList &options)
{
    QList<CenteredMenuOption> list;
    for (const QVariant &option : options) {
        // A non-map entry reads as an empty map, so its value and title become empty strings.
        const QVariantMap map = option.toMap();
        list.append({map.value(QStringLiteral("value")).toString(), map.value(QStringLiteral("title")).toString()});
    }
    return list;
}

QVariantList menuRows(const QList<MenuEntry> &entries)
{
    QVariantList rows;
    for (const MenuEntry &entry : entries) {
        // Any kind other than option or header reads as a separator.
        const char *kind = entry.kind == MenuEntry::Kind::option   ? "option"
                           : entry.kind == MenuEntry::Kind::header ? "header"
                                                                   : "separator";
        // Every row carries all four keys, so headers and separators also have a title, a value
        // and a checked flag.
        rows.append(QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kind)},
                                {QStringLiteral("title"), entry.title},
                                {QStringLiteral("value"), entry.value},
                                {QStringLiteral("checked"), entry.checked}});
    }
    return rows;
}

} // namespace

double DesignRules::pageWidth(double offeredWidth) const
{
    return LayoutFormulas::pageWidth(offeredWidth);
}

double DesignRules::twoColumnSidebarWidth(double pageWidthValue) const
{
    return LayoutFormulas::twoColumnSidebarWidth(pageWidthValue);
}

double DesignRules::queueWidth(double workAreaWidth) const
{
    return LayoutFormulas::queueWidth(workAreaWidth);
}

double DesignRules::mainColumnWidth(double workAreaWidth) const
{
    return LayoutFormulas::mainColumnWidth(workAreaWidth);
}

bool DesignRules::panelsSideBySide(double mainColumnWidthValue) const
{
    return LayoutFormulas::panelsSideBySide(mainColumnWidthValue);
}

QVariantMap DesignRules::panelWidths(double mainColumnWidthValue) const
{
    // The three panel widths come from one LayoutFormulas call and are returned as one map.
    const auto widths = LayoutFormulas::panelWidths(mainColumnWidthValue);
    return {{QStringLiteral("editor"), widths.editor},
            {QStringLiteral("context"), widths.context},
            {QStringLiteral("options"), widths.options}};
}

double DesignRules::previewHeight(double availableHeight, double editorHeight, bool sideBySide) const
{
    return LayoutFormulas::previewHeight(availableHeight, editorHeight, sideBySide);
}

double DesignRules::panelRowHeight(double availableHeight, double above, double contentHeight) const
{
    return LayoutFormulas::panelRowHeight(availableHeight, above, contentHeight);
}

QVariantMap DesignRules::settingsOverviewSpacing(double cardHeight) const
{
    const auto spacing = LayoutFormulas::settingsOverviewSpacing(cardHeight);
    return {{QStringLiteral("sectionPadding"), spacing.sectionPadding},
            {QStringLiteral("groupSpacing"), spacing.groupSpacing},
            {QStringLiteral("lineSpacing"), spacing.lineSpacing}};
}

QVariantMap DesignRules::previewSquare(double width, double height, double minimumAreaHeight, double actionsHeight) const
{
    const auto square = LayoutFormulas::previewSquare(QSizeF(width, height), minimumAreaHeight, actionsHeight);
    // The gap is a LayoutFormulas constant, the same whatever the inputs.
    return {{QStringLiteral("side"), square.side},
            {QStringLiteral("actionsBelow"), square.actionsBelow},
            {QStringLiteral("gap"), LayoutFormulas::previewActionsGap}};
}

double DesignRules::previewAreaFloor(double minimumAreaHeight, double actionsHeight) const
{
    return LayoutFormulas::previewAreaFloor(minimumAreaHeight, actionsHeight);
}

QPointF DesignRules::popupPosition(const QRectF &opener, const QPointF &wanted, const QSizeF &size, const QSizeF &window,
                                   double margin) const
{
    return LayoutFormulas::popupPosition(opener, wanted, size, window, margin);
}

double DesignRules::previewAreaMinimumHeight(double previewHeight) const
{
    return LayoutFormulas::previewAreaMinimumHeight(previewHeight);
}

QVariantMap DesignRules::emptyStateMetrics(double side) const
{
    const auto metrics = LayoutFormulas::emptyStateMetrics(side);
    // The symbol gap is a LayoutFormulas constant added beside the computed metrics.
    return {{QStringLiteral("symbolSize"), metrics.symbolSize},
            {QStringLiteral("textSize"), metrics.textSize},
            {QStringLiteral("squareTextWidth"), metrics.squareTextWidth},
            {QStringLiteral("symbolGap"), LayoutFormulas::emptyStateSymbolGap}};
}

QVariantMap DesignRules::emptyStateFrame(double side, double areaWidth, double areaHeight, double actionsHeight,
                                         double textHeightInSquare) const
{
    const auto frame = LayoutFormulas::emptyStateFrame(side, QSizeF(areaWidth, areaHeight), actionsHeight, textHeightInSquare);
    return {{QStringLiteral("width"), frame.width},
            {QStringLiteral("height"), frame.height},
            {QStringLiteral("textWidth"), frame.textWidth},
            {QStringLiteral("roomHeight"), frame.roomHeight}};
}

bool DesignRules::emptyStateShowsSymbol(double roomHeight, double symbolSize, double textHeight) const
{
    return LayoutFormulas::emptyStateShowsSymbol(roomHeight, symbolSize, textHeight);
}

int DesignRules::firstThatFits(const QVariantList &candidateWidths, double offeredWidth) const
{
    QList<double> widths;
    // A candidate that is not a number converts to 0.
    for (const QVariant &width : candidateWidths)
        widths.append(width.toDouble());
    return LayoutFormulas::firstThatFits(widths, offeredWidth);
}

double DesignRules::widthForContent(double nominal, double content, double room) const
{
    return LayoutFormulas::widthForContent(nominal, content, room);
}

bool DesignRules::keepsOneLine(double naturalWidth, double room, double minimumScale) const
{
    return LayoutFormulas::keepsOneLine(naturalWidth, room, minimumScale);
}

double DesignRules::slotWidth(const QString &policy, double placeholderWidth) const
{
    // Every policy except "hidden", including "disabled", "active" and unknown names, is treated
    // as a placeholder.
    const auto parsed = policy == QLatin1String("hidden") ? LayoutFormulas::SlotPolicy::hidden
                                                          : LayoutFormulas::SlotPolicy::placeholder;
    return LayoutFormulas::slotWidth(parsed, placeholderWidth);
}

bool DesignRules::previewFillsFrame(bool fillsFrame, double imageWidth, double imageHeight) const
{
    return LayoutFormulas::previewFillsFrame(fillsFrame, QSizeF(imageWidth, imageHeight));
}

namespace {

// These are the scripts where a line may break between any two characters.
bool breaksAnywhere(QChar character)
{
    switch (character.script()) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
        return true;
    default:
        return false;
    }
}

} // namespace

QString DesignRules::unbrokenWords(const QString &text) const
{
    static const QChar wordJoiner(0x2060);
    QString joined;
    joined.reserve(text.size());
    // First pass: a joiner goes between each pair of neighbouring characters that
    // LanguageJoins::inKatakanaWord accepts, so a katakana word stays on one line.
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (index > 0 && LanguageJoins::inKatakanaWord(text.at(index - 1).unicode())
            && LanguageJoins::inKatakanaWord(text.at(index).unicode()))
            joined.append(wordJoiner);
        joined.append(text.at(index));
    }
    const qsizetype size = joined.size();
    // Second pass, on the already joined text. The text stays as it is when it is shorter than
    // three, when its last character is not from a breaks-anywhere script, or when a space or a
    // joiner already precedes that character. The joiner check keeps a joiner from the first pass
    // from being doubled.
    if (size < 3 || !breaksAnywhere(joined.back()) || joined.at(size - 2).isSpace() || joined.at(size - 2) == wordJoiner)
        return joined;
    // Inserting at size - 1 puts the joiner between the last two characters, so a three-character
    // Han text becomes four.
    joined.insert(size - 1, wordJoiner);
    return joined;
}

QString DesignRules::selectedTitle(const QVariantList &options, const QString &selection) const
{
    return MenuEntries::selectedTitle(menuOptions(options), selection);
}

QVariantList DesignRules::centeredMenu(const QVariantList &options, const QString &selection) const
{
    return menuRows(MenuEntries::centered(menuOptions(options), selection));
}

namespace {

// The texts follow the engine's `Localizer` store; QmlStores reports a missing one.
const Localizer *localizerOf(const QObject *rules)
{
    // Looked up through this object's own QML engine, so the result is null when the engine has no
    // Localizer.
    return QmlStores::singleton<Localizer>(qmlEngine(rules), QStringLiteral("Localizer"));
}

} // namespace

QVariantList DesignRules::aspectRatioMenu(const QString &selection, const QString &) const
{
    const Localizer *localizer = localizerOf(this);
    // The language argument is not read here; the localizer's current language decides the titles.
    return localizer ? menuRows(MenuEntries::aspectRatios(*localizer, selection)) : QVariantList();
}

QString DesignRules::aspectRatioTitle(const QString &selection, const QString &) const
{
    const Localizer *localizer = localizerOf(this);
    // An unrecognised selection and a missing localizer both return the selection unchanged.
    const auto option = fromRawValue<AspectRatioOption>(selection);
    if (!localizer || !option)
        return selection;
    return title(*option, *localizer);
}

int DesignRules::positioningIndex(const QVariantList &entries, const QString &selection) const
{
    QList<MenuEntry> rows;
    for (const QVariant &entry : entries) {
        const QVariantMap row = entry.toMap();
        // Any kind other than "option", separators included, becomes a header. Only kind and value
        // are carried over: titles stay empty and checked is false.
        const bool option = row.value(QStringLiteral("kind")) == QLatin1String("option");
        rows.append({option ? MenuEntry::Kind::option : MenuEntry::Kind::header, {},
                     row.value(QStringLiteral("value")).toString(), false});
    }
    return MenuEntries::positioningIndex(rows, selection);
}

QString DesignRules::menuButtonName(const QString &label, const QString &title, const QString &) const
{
    const Localizer *localizer = localizerOf(this);
    // Without a localizer, the label and title are joined as for AppLanguage::en.
    return LanguageJoins::labelled(localizer ? localizer->language() : AppLanguage::en, label, title);
}

namespace {

using ComponentStyles::ToolbarDensity;

// Unknown names, like "regular", read as the regular density.
ToolbarDensity densityNamed(const QString &name)
{
    if (name == QLatin1String("condensed"))
        return ToolbarDensity::condensed;
    if (name == QLatin1String("iconOnlyIdentity"))
        return ToolbarDensity::iconOnlyIdentity;
    return ToolbarDensity::regular;
}

// Entries that are not numbers become 0.
QList<double> widths(const QVariantList &list)
{
    QList<double> result;
    for (const QVariant &value : list)
        result.append(value.toDouble());
    return result;
}

} // namespace

QVariantMap DesignRules::cardSurface(double shadowRadius, bool dark) const
{
    // The stroke opacity comes from a separate rule but travels in the same map as the shadow.
    const auto shadow = ComponentStyles::cardShadow(shadowRadius, dark);
    return {{QStringLiteral("opacity"), shadow.opacity},
            {QStringLiteral("blur"), shadow.blur},
            {QStringLiteral("offsetY"), shadow.offsetY},
            {QStringLiteral("strokeOpacity"), ComponentStyles::cardStrokeOpacity(dark)}};
}

QVariantMap DesignRules::primaryButton(bool enabled, bool pressed) const
{
    const auto look = ComponentStyles::primaryButtonLook(enabled, pressed);
    return {{QStringLiteral("fillOpacity"), look.fillOpacity},
            {QStringLiteral("strokeOpacity"), look.strokeOpacity},
            {QStringLiteral("scale"), look.scale}};
}

QVariantMap DesignRules::dialogMetrics(const QString &style) const
{
    // The keys mirror the fields of ComponentStyles::DialogMetrics one to one.
    const auto m = ComponentStyles::dialogMetrics(style);
    return {{QStringLiteral("width"), m.width},
            {QStringLiteral("padding"), m.padding},
            {QStringLiteral("spacing"), m.spacing},
            {QStringLiteral("cornerRadius"), m.cornerRadius},
            {QStringLiteral("margin"), m.margin},
            {QStringLiteral("tile"), m.tile},
            {QStringLiteral("symbolSize"), m.symbolSize},
            {QStringLiteral("primaryMinWidth"), m.primaryMinWidth},
            {QStringLiteral("secondaryMinWidth"), m.secondaryMinWidth},
            {QStringLiteral("buttonMinHeight"), m.buttonMinHeight}};
}

QVariantMap DesignRules::toolbarFit(const QVariantList &fixedItems, const QVariantList &settings, double offeredWidth) const
{
    QList<ComponentStyles::ToolbarSettingWidths> settingWidths;
    for (const QVariant &setting : settings) {
        const QVariantMap values = setting.toMap();
        // A missing key or non-numeric value reads as 0, and a non-map setting gives all three as
        // 0.
        settingWidths.append({values.value(QStringLiteral("regular")).toDouble(), values.value(QStringLiteral("condensed")).toDouble(),
                              values.value(QStringLiteral("content")).toDouble()});
    }
    const ComponentStyles::ToolbarFit fit = ComponentStyles::fitToolbar(widths(fixedItems), settingWidths, offeredWidth);
    // Indexed by the enum's integer value, so this order must match the declaration of
    // ToolbarDensity.
    static const char *const names[] = {"regular", "condensed", "iconOnlyIdentity"};
    QVariantList chosen;
    for (const double width : fit.settingWidths)
        chosen.append(width);
    return {{QStringLiteral("density"), QString::fromLatin1(names[int(fit.density)])}, {QStringLiteral("settingWidths"), chosen}};
}

double DesignRules::toolbarSettingChrome(const QString &density) const
{
    // The density arrives as a name and is parsed by densityNamed, so any unknown name gets the
    // regular chrome.
    return ComponentStyles::toolbarSettingChrome(densityNamed(density));
}

double DesignRules::toolbarIdentityWidth(const QString &density) const
{
    return ComponentStyles::toolbarIdentityWidth(densityNamed(density));
}

double DesignRules::toolbarRowSpacing(const QString &density) const
{
    return ComponentStyles::toolbarRowSpacing(densityNamed(density));
}

double DesignRules::toolbarItemSpacing(const QString &density) const
{
    return ComponentStyles::toolbarItemSpacing(densityNamed(density));
}

} // namespace lumerant
