// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Kelvo's main window as designed: controls in tab order, twips, and the
// menu tree with its control arrays, shortcuts and check marks.

#include "kelvo20.h"

namespace {

ControlDesign picture(const char* name, QRectF twips, bool visible, bool border, const char* image = "")
{
    ControlDesign d = controlDesign(ControlKind::PictureBox, QString::fromLatin1(name), twips);
    d.picture = QString::fromLatin1(image);
    d.autoSize = !d.picture.isEmpty();
    d.visible = visible;
    d.border = border;
    return d;
}

ControlDesign control(ControlKind kind, const char* name, QRectF twips, const QString& caption)
{
    return controlDesign(kind, QString::fromLatin1(name), twips, caption);
}

// A control without a window of its own.
ControlDesign component(ControlKind kind, const char* name)
{
    return controlDesign(kind, QString::fromLatin1(name));
}

std::vector<ControlDesign> controls()
{
    ControlDesign bitmap = control(ControlKind::Image, "BmpPicture", {0, 0, 240, 240}, {});
    bitmap.container = QStringLiteral("Back_Screen");
    bitmap.visible = false;
    ControlDesign origin = control(ControlKind::Label, "Label2", {4560, 1485, 1215, 195}, {});
    origin.fontName = QStringLiteral("Fixedsys");
    origin.transparent = true;
    origin.fontSize = 13.5;
    origin.autoSize = true;
    // The two cursor pictures are 32 x 32 pixels inside a one-pixel border,
    // the box sized to them.
    return {
        picture("Back_Screen", {90, 75, 4335, 1560}, true, false),
        bitmap,
        control(ControlKind::CommandButton, "OK_Button", {4500, 255, 1305, 495}, QStringLiteral("Ok &Position")),
        control(ControlKind::CommandButton, "Cancel_Button", {4500, 855, 1305, 465}, QStringLiteral("E&xit")),
        origin,
        picture("MousePic1", {0, 0, 510, 510}, false, true, ":/kelvo/mousepic1.xpm"),
        picture("MousePic2", {0, 0, 510, 510}, false, true, ":/kelvo/mousepic2.xpm"),
        component(ControlKind::FileDropTarget, "DragDrop1"),
        component(ControlKind::CommonDialog, "CMDialog1"),
        component(ControlKind::MessageHook, "MsgHook1"),
    };
}

MenuDesign title(const char* name, const QString& caption)
{
    MenuDesign d;
    d.name = QString::fromLatin1(name);
    d.caption = caption;
    d.title = true;
    return d;
}

MenuDesign item(const char* name, int index, const QString& caption, const char* shortcut = "",
                CheckMark checked = CheckMark::None)
{
    return {QString::fromLatin1(name), index, caption, QKeySequence(QString::fromLatin1(shortcut)), checked, false};
}

std::vector<MenuDesign> menus()
{
    const QString separator = QStringLiteral("-");
    return {
        title("mnufile", QStringLiteral("ﾌｧｲﾙ(&F)")),
        item("mnuFileItem", FileItem::Open, QStringLiteral("開く(&O)"), "Ctrl+O"),
        item("mnuFileItem", FileItem::Separator, separator),
        item("mnuFileItem", FileItem::Exit, QStringLiteral("終了(&X)"), "Ctrl+X"),
        title("mnuEdit", QStringLiteral("ｵﾌﾟｼｮﾝ(&O)")),
        item("mnuEditItem", EditItem::Apply, QStringLiteral("設定(&P)"), "Ctrl+P"),
        item("mnuEditItem", EditItem::Centre, QStringLiteral("中心に設定(&C)")),
        item("mnuEditItem", EditItem::ReadWinIni, QStringLiteral("\"Win.ini\"を読み込む")),
        item("mnuEditItem", EditItem::SeparatorBeforeMarks, separator),
        item("mnuEditItem", EditItem::UpdateWinIni, MenuCaption::UpdateWinIni.toString(), "", CheckMark::Checked),
        item("mnuEditItem", EditItem::SeparatorBeforeThreeD, separator),
        item("mnuEditItem", EditItem::UseThreeD, QStringLiteral("3Dﾀﾞｲｱﾛｸﾞを使う"), "", CheckMark::Unchecked),
        // Single items after the array's last, so that no index of it moves.
        item("mnuOriginSep", -1, separator),
        item("mnuOriginOpen", -1, QStringLiteral("原点を入力(&N)...")),
        title("mnuIcon", QStringLiteral("ｱｲｺﾝｵﾌﾟｼｮﾝ(&I)")),
        item("mnuIconItem", IconItem::UpdateWinIni, MenuCaption::UpdateWinIni.toString(), "", CheckMark::Checked),
        item("mnuIconItem", IconItem::DontLoadOnIcon, MenuCaption::DontLoadOnIcon.toString(), "", CheckMark::Checked),
        item("mnuIconItem", IconItem::CentreOnIcon, MenuCaption::CentreOnIcon.toString(), "", CheckMark::Checked),
        title("mnuHelp", QStringLiteral("ﾍﾙﾌﾟ(&H)")),
        item("mnuHelpOpen", -1, QStringLiteral("目次(&C)"), "F1"),
        item("mnusep", -1, separator),
        item("mnuAboutOpen", -1, QStringLiteral("バージョン情報(&A)"), "Ctrl+I"),
    };
}

FormDesign design()
{
    FormDesign d;
    d.name = QStringLiteral("KELVOIN");
    d.caption = QStringLiteral("Kelvo");
    d.backColor = 0x00C0C0C0;
    d.icon = QStringLiteral(":/kelvo/kelvo.xpm");
    for (const int size : {16, 22, 24, 48, 64, 128, 256})
        d.iconSizes << QStringLiteral(":/kelvo/icons/%1x%1/apps/kelvo.png").arg(size);
    d.outerTwips = QSizeF(5865, 3435);
    d.minButton = true;
    d.maxButton = false;
    d.controls = controls();
    d.menus = menus();
    return d;
}

}  // namespace

const FormDesign& KELVO20()
{
    static const FormDesign kelvo20 = design();
    return kelvo20;
}
