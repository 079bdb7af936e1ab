#pragma once
// A form's design: what the form holds and where, in twips, and its menu tree.
// A form is built from its design once; the program then changes it at run
// time through the controls.

#include "platform/syscolors.h"

#include <QKeySequence>
#include <QRectF>
#include <QString>

#include <vector>

// The last two have no window: the common dialog (CommonDialog) and the
// file-drop target (FileDropTarget).
enum class ControlKind { PictureBox, Image, Label, CommandButton, CommonDialog, FileDropTarget };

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
    QString fontName;     // empty: the default face
    double fontSize = 0;  // points
};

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
    QString icon;       // the window's icon, an image file or resource path
    QSizeF outerTwips;  // the window's outer size, menu bar included
    bool minButton = true;
    bool maxButton = true;
    std::vector<ControlDesign> controls;  // in tab order
    std::vector<MenuDesign> menus;        // the bar from left to right, each title followed by its items
};
