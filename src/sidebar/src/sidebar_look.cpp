/*
 * Decides how sidebar rows look: the fixed list of tints with their names and colours, the symbol
 * catalog offered in the icon menu, and the icon each row shows. A row's icon is chosen in order.
 * A custom image that loads comes first. Otherwise an uncustomized row gets its default: no icon
 * for a category, the file's own icon for a folder. Otherwise the row gets a symbol, tinted when a
 * tint is set.
 */
#include "sidebar/sidebar_look.h"

#include "core/localized_text.h"

namespace Sidebar {

using Core::SidebarTint;

// This order is also the order of the Change Color submenu.
const QList<SidebarTint> &allTints()
{
    static const QList<SidebarTint> tints{
        SidebarTint::Red,  SidebarTint::Orange, SidebarTint::Yellow, SidebarTint::Green,
        SidebarTint::Blue, SidebarTint::Purple, SidebarTint::Pink,   SidebarTint::Gray};
    return tints;
}

// The desktop has no named system colours; these are the familiar ones of the light
// palette, readable on dark backgrounds as well.
QColor tintColor(SidebarTint tint)
{
    switch (tint) {
    case SidebarTint::Red:
        return QColor(0xff, 0x3b, 0x30);
    case SidebarTint::Orange:
        return QColor(0xff, 0x95, 0x00);
    case SidebarTint::Yellow:
        return QColor(0xff, 0xcc, 0x00);
    case SidebarTint::Green:
        return QColor(0x34, 0xc7, 0x59);
    case SidebarTint::Blue:
        return QColor(0x00, 0x7a, 0xff);
    case SidebarTint::Purple:
        return QColor(0xaf, 0x52, 0xde);
    case SidebarTint::Pink:
        return QColor(0xff, 0x2d, 0x55);
    case SidebarTint::Gray:
        return QColor(0x8e, 0x8e, 0x93);
    }
    // Reached only for a value outside the enum, and returns an invalid QColor.
    return {};
}

// The English names are ASCII, so fromLatin1 is enough.
QString tintDisplayName(SidebarTint tint)
{
    auto text = [](const char16_t *ja, const char *en) {
        return Core::localizedText(QString::fromUtf16(ja), QString::fromLatin1(en));
    };
    switch (tint) {
    case SidebarTint::Red:
        return text(u"レッド", "Red");
    case SidebarTint::Orange:
        return text(u"オレンジ", "Orange");
    case SidebarTint::Yellow:
        return text(u"イエロー", "Yellow");
    case SidebarTint::Green:
        return text(u"グリーン", "Green");
    case SidebarTint::Blue:
        return text(u"ブルー", "Blue");
    case SidebarTint::Purple:
        return text(u"パープル", "Purple");
    case SidebarTint::Pink:
        return text(u"ピンク", "Pink");
    case SidebarTint::Gray:
        return text(u"グレイ", "Gray");
    }
    return {};
}

QString IconCatalogEntry::label() const
{
    return Core::localizedText(labelJa, labelEn);
}

// Built once on the first call; its order is the order of the Change Icon submenu.
const QList<IconCatalogEntry> &sidebarIconCatalog()
{
    static const QList<IconCatalogEntry> catalog = [] {
        const std::initializer_list<std::tuple<const char *, const char16_t *, const char *>> rows{
            {"folder.fill", u"フォルダ", "Folder"},
            {"folder.fill.badge.person.crop", u"共有フォルダ", "Shared Folder"},
            {"person.fill", u"人", "Person"},
            {"person.2.fill", u"グループ", "Group"},
            {"figure.2.and.child.holdinghands", u"家族", "Family"},
            {"tray.fill", u"トレイ", "Tray"},
            {"doc.fill", u"書類", "Documents"},
            {"book.fill", u"資料", "Books"},
            {"photo.fill", u"写真", "Photos"},
            {"film.fill", u"動画", "Video"},
            {"music.note", u"音楽", "symbol|Music"},
            {"hammer.fill", u"開発", "Development"},
            {"briefcase.fill", u"仕事", "Work"},
            {"chart.bar.fill", u"グラフ", "Chart"},
            {"banknote.fill", u"お金", "Money"},
            {"dollarsign", u"ドル", "Dollar"},
            {"creditcard.fill", u"支払い", "Payment"},
            {"cart.fill", u"買い物", "Shopping"},
            {"star.fill", u"スター", "Star"},
            {"heart.fill", u"ハート", "Heart"},
            {"flag.fill", u"フラグ", "Flag"},
            {"tag.fill", u"タグ", "Tags"},
            {"bookmark.fill", u"ブックマーク", "Bookmark"},
            {"lock.fill", u"鍵", "Lock"},
            {"key.fill", u"キー", "Key"},
            {"bolt.fill", u"稲妻", "Bolt"},
            {"house.fill", u"ホーム", "Home"},
            {"building.2.fill", u"会社", "Company"},
            {"gearshape.fill", u"設定", "Settings"},
            {"globe.americas.fill", u"地球", "Globe"}};
        QList<IconCatalogEntry> entries;
        for (const auto &[symbol, ja, en] : rows)
            entries.append(
                {QString::fromLatin1(symbol), QString::fromUtf16(ja), QString::fromLatin1(en)});
        return entries;
    }();
    return catalog;
}

namespace {

// Used when a row has a tint or custom file but no chosen symbol.
const QString defaultSymbol = QStringLiteral("folder.fill");

// A set custom file is not enough: the resolved iconPath must be non-empty and loads must accept
// it, otherwise the caller falls through.
bool loadableImage(const std::optional<QString> &file, const QString &iconPath,
                   const ImageLoads &loads)
{
    return file && !iconPath.isEmpty() && loads(iconPath);
}

} // namespace

RowIcon categoryIcon(const SidebarCategory &category, const QString &iconPath,
                     const ImageLoads &loads)
{
    if (loadableImage(category.customIconFile, iconPath, loads))
        return CustomImageIcon{iconPath};
    // A custom file that fails to load still counts as customized, so the row reaches the symbol
    // branch and gets the default symbol.
    if (!category.customIconFile && !category.tint && !category.symbolName)
        return NoIcon{};
    return SymbolIcon{category.symbolName.value_or(defaultSymbol), category.tint,
                      category.tint ? SymbolInk::Tint : SymbolInk::SecondaryLabel, true};
}

RowIcon directoryIcon(const Core::RegisteredDirectory &directory, const QString &iconPath,
                      const ImageLoads &loads)
{
    if (loadableImage(directory.customIconFile, iconPath, loads))
        return CustomImageIcon{iconPath};
    // An uncustomized folder shows the file-system icon for its path.
    if (!directory.customIconFile && !directory.tint && !directory.symbolName)
        return FileIcon{directory.path};
    return SymbolIcon{directory.symbolName.value_or(defaultSymbol), directory.tint,
                      directory.tint ? SymbolInk::Tint : SymbolInk::Accent, false};
}

} // namespace Sidebar
