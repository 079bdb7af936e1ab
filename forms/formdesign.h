// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A form's design: what the form holds and where, in twips, and its menu tree.
// A form is built from its design once; the program then changes it at run
// time through the controls.

#include "platform/syscolors.h"

#include <QKeySequence>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

// The last three have no window: the common dialog (CommonDialog), the
// file-drop target (FileDropTarget) and the message hook (MessageHook).
enum class ControlKind {
    PictureBox,
    Image,
    Label,
    CommandButton,
    Line,
    TextBox,
    ComboBox,
    CommonDialog,
    FileDropTarget,
    MessageHook
};

enum class Alignment { Left, Centre, Right };

struct ControlDesign {
    QString name;
    ControlKind kind = ControlKind::PictureBox;
    QRectF twips;       // left, top, width, height in the container's twips
    QString container;  // a picture box's name; empty for the form itself
    QString caption;
    COLORREF backColor = 0x00FFFFFF;
    bool visible = true;
    bool border = false;
    bool autoSize = false;
    bool wordWrap = true;             // a label's; with autoSize, false sizes it to its text in both directions
    QString fontName;                 // empty: the default face
    double fontSize = 0;              // points
    COLORREF foreColor = 0x00000000;  // text, and a line's colour
    bool transparent = false;         // a label's background shows what lies under it
    Alignment alignment = Alignment::Left;
    QString picture;  // a picture box's or image's picture: an image file or resource path
    QLineF line;      // a line's two ends, twips (twips is unused for a line)
};

// A control of `kind` named `name` at `twips` (in `container`, a picture
// box's name, or on the form), with `caption`; the rest as the defaults say.
[[nodiscard]] inline ControlDesign controlDesign(ControlKind kind, const QString& name, QRectF twips = {},
                                                 const QString& caption = {}, const QString& container = {})
{
    ControlDesign d;
    d.name = name;
    d.kind = kind;
    d.twips = twips;
    d.caption = caption;
    d.container = container;
    return d;
}

enum class CheckMark { None, Unchecked, Checked };

struct MenuDesign {
    QString name;
    int index = -1;   // position in the control array; -1 for a single item
    QString caption;  // "-" is a separator
    QKeySequence shortcut;
    CheckMark checked = CheckMark::None;
    bool title = false;  // a menu of the bar; the items below it, up to the next title, are its items
};

struct FormDesign {
    QString name;
    QString caption;
    COLORREF backColor = 0x00C0C0C0;
    QString icon;  // the window's icon, an image file or resource path
    // The same icon drawn at other sizes, for taskbars and window switchers.
    QStringList iconSizes;
    int drawWidth = 1;     // pixels, of the lines drawn on the form
    bool titleBar = true;  // false: no caption, no control box, no border of the window manager's
    QSizeF outerTwips;     // the window's outer size, menu bar included
    bool minButton = true;
    bool maxButton = true;
    std::vector<ControlDesign> controls;  // in tab order
    std::vector<MenuDesign> menus;        // the bar from left to right, each title followed by its items
};
