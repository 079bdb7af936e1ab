// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The typed-origin window as designed: twips, in tab order. The monitor
// choice lies at the bottom, so that a desktop of one monitor can leave it
// out by the window's height alone.

#include "originfrmdesign.h"

namespace {

// Describes the typed-origin window as data, which ORIGINFRM() builds through design() and
// controls() on its first call. The small helpers fill in one entry each. The names are the keys
// by which OriginFrm finds its controls, each with a fixed type, so a changed name or kind must be
// changed there too. Rectangles are left, top, width and height.
ControlDesign control(ControlKind kind, const char* name, QRectF twips, const QString& caption = {})
{
    return controlDesign(kind, QString::fromLatin1(name), twips, caption);
}

ControlDesign text(const char* name, QRectF twips, const QString& caption = {})
{
    ControlDesign d = control(ControlKind::Label, name, twips, caption);
    // Lets the window's grey show behind the text.
    d.transparent = true;
    return d;
}

std::vector<ControlDesign> controls()
{
    // What must stay visible with one monitor has to end above OriginFrmHeightWithoutMonitors:
    // MessageLabel ends at 1680 + 735 = 2415, under 2520, and the monitor row starts at 2535.
    return {
        text("LabelX", {150, 180, 1050, 300}, QStringLiteral("横（Ｘ）：")),
        control(ControlKind::TextBox, "TextX", {1230, 135, 1350, 360}),
        text("LabelY", {150, 630, 1050, 300}, QStringLiteral("縦（Ｙ）：")),
        control(ControlKind::TextBox, "TextY", {1230, 585, 1350, 360}),
        control(ControlKind::CommandButton, "OK_Button", {4800, 135, 1305, 405}, QStringLiteral("OK")),
        control(ControlKind::CommandButton, "Cancel_Button", {4800, 600, 1305, 405}, QStringLiteral("キャンセル")),
        text("NoteLabel", {150, 1110, 6000, 495},
             QStringLiteral("画面のピクセルで、-32767 から 32767 までの整数を入力します。"
                            "0 はその方向でデスクトップの中央に置きます。")),
        text("MessageLabel", {150, 1680, 6000, 735}),
        text("MonitorLabel", {150, 2580, 1050, 300}, QStringLiteral("モニター：")),
        control(ControlKind::ComboBox, "MonitorList", {1230, 2535, 4875, 360}),
        control(ControlKind::CommandButton, "CentreButton", {1230, 2985, 4875, 405},
                QStringLiteral("このモニターの中央に置く(&M)")),
    };
}

FormDesign design()
{
    FormDesign d;
    d.name = QStringLiteral("ORIGINFRM");
    d.caption = QStringLiteral("原点の指定");
    d.backColor = 0x00C0C0C0;
    d.minButton = false;
    d.maxButton = false;
    d.outerTwips = QSizeF(6300, 3570);
    d.controls = controls();
    return d;
}

}  // namespace

const FormDesign& ORIGINFRM()
{
    // Built once and kept until the program ends, so the reference stays valid for its callers.
    static const FormDesign origin = design();
    return origin;
}
