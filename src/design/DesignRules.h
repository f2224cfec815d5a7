#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace lumerant {

// The design system's rules for QML: `DesignRules.statusCapsule(verification, tone).symbol`.
class DesignRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The raw values of the language choices, automatic first.
    Q_PROPERTY(QStringList languageChoices READ languageChoices CONSTANT)

public:
    using QObject::QObject;

    // {"symbol", "colorRole"}
    Q_INVOKABLE QVariantMap statusCapsule(const QString &verificationStatus, const QString &tone) const;
    // {"symbol", "colorRole", "labelKey", "helpKey"}
    Q_INVOKABLE QVariantMap verificationBadge(const QString &verificationStatus) const;
    Q_INVOKABLE QColor withAlpha(const QColor &color, qreal alpha) const;
    QStringList languageChoices() const;

    // The layout formulas (LayoutFormulas.h).
    Q_INVOKABLE double pageWidth(double offeredWidth) const;
    Q_INVOKABLE double twoColumnSidebarWidth(double pageWidth) const;
    Q_INVOKABLE double queueWidth(double workAreaWidth) const;
    Q_INVOKABLE double mainColumnWidth(double workAreaWidth) const;
    Q_INVOKABLE bool panelsSideBySide(double mainColumnWidth) const;
    // {"editor", "context", "options"}
    Q_INVOKABLE QVariantMap panelWidths(double mainColumnWidth) const;
    Q_INVOKABLE double previewHeight(double availableHeight, double editorHeight, bool sideBySide) const;
    Q_INVOKABLE double panelRowHeight(double availableHeight, double above, double contentHeight) const;
    Q_INVOKABLE double previewAreaMinimumHeight(double previewHeight) const;
    // LayoutFormulas::previewSquare as {"side", "actionsBelow", "gap"} (the gap above actions under
    // the picture), and previewAreaFloor.
    Q_INVOKABLE QVariantMap previewSquare(double width, double height, double minimumAreaHeight, double actionsHeight) const;
    Q_INVOKABLE double previewAreaFloor(double minimumAreaHeight, double actionsHeight) const;
    // {"sectionPadding", "groupSpacing", "lineSpacing"}
    Q_INVOKABLE QVariantMap settingsOverviewSpacing(double cardHeight) const;
    // {"symbolSize", "textSize", "squareTextWidth", "symbolGap"}
    Q_INVOKABLE QVariantMap emptyStateMetrics(double side) const;
    // {"width", "height", "textWidth", "roomHeight"}
    Q_INVOKABLE QVariantMap emptyStateFrame(double side, double areaWidth, double areaHeight, double actionsHeight,
                                            double textHeightInSquare) const;
    Q_INVOKABLE bool emptyStateShowsSymbol(double roomHeight, double symbolSize, double textHeight) const;
    Q_INVOKABLE int firstThatFits(const QVariantList &candidateWidths, double offeredWidth) const;
    Q_INVOKABLE double widthForContent(double nominal, double content, double room) const;
    Q_INVOKABLE bool keepsOneLine(double naturalWidth, double room, double minimumScale) const;
    // "hidden", "placeholder", "disabled" or "active"
    Q_INVOKABLE double slotWidth(const QString &policy, double placeholderWidth) const;
    Q_INVOKABLE bool previewFillsFrame(bool fillsFrame, double imageWidth, double imageHeight) const;
    Q_INVOKABLE QPointF popupPosition(const QRectF &opener, const QPointF &wanted, const QSizeF &size, const QSizeF &window,
                                      double margin) const;

    // Choice menus (MenuEntries.h): rows as {"kind": "option"|"header"|"separator", "title", "value",
    // "checked"}. `options` are {"value", "title"} maps.
    // The text for a wrapping label, with word joiners (U+2060) where a line must not break: inside
    // a katakana word, and between its last two characters when they belong to a script that
    // breaks between any two characters (Han, kana, Hangul), so a wrapped line never leaves one
    // character alone on the last line; other texts come back unchanged.
    Q_INVOKABLE QString unbrokenWords(const QString &text) const;
    Q_INVOKABLE QString selectedTitle(const QVariantList &options, const QString &selection) const;
    Q_INVOKABLE QVariantList centeredMenu(const QVariantList &options, const QString &selection) const;
    // The ratio menu and titles in the engine's current language; pass Localizer.language so that
    // bindings follow it.
    Q_INVOKABLE QVariantList aspectRatioMenu(const QString &selection, const QString &language) const;
    Q_INVOKABLE QString aspectRatioTitle(const QString &selection, const QString &language) const;
    Q_INVOKABLE int positioningIndex(const QVariantList &entries, const QString &selection) const;
    // The accessible name of every menu button: its setting's label and the title it shows, joined
    // as the interface language joins a label and its value (LanguageJoins::labelled). Pass
    // Localizer.language so that bindings follow it.
    Q_INVOKABLE QString menuButtonName(const QString &label, const QString &title, const QString &language) const;

    // Component looks (ComponentStyles.h).
    // {"opacity", "blur", "offsetY", "strokeOpacity"}
    Q_INVOKABLE QVariantMap cardSurface(double shadowRadius, bool dark) const;
    // {"fillOpacity", "strokeOpacity", "scale"}
    Q_INVOKABLE QVariantMap primaryButton(bool enabled, bool pressed) const;
    // {"width", "padding", "spacing", "cornerRadius", "margin", "tile", "symbolSize",
    //  "primaryMinWidth", "secondaryMinWidth", "buttonMinHeight"}
    Q_INVOKABLE QVariantMap dialogMetrics(const QString &style) const;
    // The toolbar's row for `offeredWidth` (ComponentStyles::fitToolbar): {"density" ("regular",
    // "condensed", "iconOnlyIdentity"), "settingWidths"}. `fixedItems` are the widths of the row's
    // other items; `settings` are {"regular", "condensed", "content"}.
    Q_INVOKABLE QVariantMap toolbarFit(const QVariantList &fixedItems, const QVariantList &settings, double offeredWidth) const;
    Q_INVOKABLE double toolbarSettingChrome(const QString &density) const;
    Q_INVOKABLE double toolbarIdentityWidth(const QString &density) const;
    Q_INVOKABLE double toolbarRowSpacing(const QString &density) const;
    Q_INVOKABLE double toolbarItemSpacing(const QString &density) const;
};

} // namespace lumerant
