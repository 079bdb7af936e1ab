// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Kelvo's splash window as designed: the artwork with three lines of text on
// it, twips. No title bar; the window's background shows only as the margin
// that the bevel is drawn in.

#include "startfrmdesign.h"

#include "credits.h"

namespace {

constexpr COLORREF LightGrey = RGB(192, 192, 192);
constexpr COLORREF Blue = RGB(0, 0, 255);

ControlDesign artwork()
{
    ControlDesign d = controlDesign(ControlKind::PictureBox, QStringLiteral("Picture1"), {45, 45, 4020, 1095});
    d.picture = QStringLiteral(":/kelvo/startfrm.bmp");
    d.autoSize = true;
    return d;
}

// A centred line of text on the artwork.
ControlDesign textLine(const char* name, QRectF twips, const QString& caption, const QString& fontName)
{
    ControlDesign d =
        controlDesign(ControlKind::Label, QString::fromLatin1(name), twips, caption, QStringLiteral("Picture1"));
    d.fontName = fontName;
    d.fontSize = 9.75;
    d.alignment = Alignment::Centre;
    d.transparent = true;
    return d;
}

std::vector<ControlDesign> controls()
{
    const QString arial = QStringLiteral("Arial");
    ControlDesign notice =
        textLine("Label1", {1155, 90, 2730, 240}, creditCopyright() + QLatin1Char(' ') + creditAuthor(), arial);
    notice.transparent = false;
    notice.backColor = LightGrey;
    // The caption is set at load: the application's title.
    ControlDesign title = textLine("Label3", {2115, 705, 555, 195}, {}, QStringLiteral("標準明朝"));
    title.foreColor = Blue;
    title.autoSize = true;
    title.wordWrap = false;
    return {
        artwork(),
        notice,
        textLine("Label2", {1185, 345, 2655, 240}, QStringLiteral("by ") + creditAuthor(), arial),
        title,
    };
}

}  // namespace

const FormDesign& STARTFRM()
{
    static const FormDesign design = [] {
        FormDesign d;
        d.name = QStringLiteral("StartFrm");
        d.backColor = LightGrey;
        d.titleBar = false;
        d.drawWidth = 3;  // the bevel's pen
        d.minButton = false;
        d.maxButton = false;
        d.outerTwips = QSizeF(4110, 1185);
        d.controls = controls();
        return d;
    }();
    return design;
}
