// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A label: text in its fore colour, on its back colour (opaque) or on what
// lies under it (transparent), aligned left, centred or right. CR LF, CR and
// LF all break lines. With auto size a word-wrapping label keeps its width
// and its height follows its text; one that does not wrap takes the size of
// its text in both directions.

#include "control.h"
#include "formdesign.h"
#include "platform/syscolors.h"

#include <QFont>

constexpr int vbTransparent = 0;  // BackStyle
constexpr int vbOpaque = 1;

class Label : public Control {
    Q_OBJECT

public:
    Label(const QString& name, QWidget* container, QObject* owner);

    [[nodiscard]] QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    void setAutoSize(bool autoSize);
    void setWordWrap(bool wordWrap);
    void setAlignment(Alignment alignment);
    [[nodiscard]] COLORREF foreColor() const { return foreColor_; }
    void setForeColor(COLORREF colour);
    [[nodiscard]] COLORREF backColor() const { return backColor_; }
    void setBackColor(COLORREF colour);
    [[nodiscard]] int backStyle() const { return backStyle_; }
    void setBackStyle(int style);
    // A face the display lacks is replaced by the nearest one it has (see fontFor).
    void setFont(const QString& family, double points);
    [[nodiscard]] QFont font() const;

private:
    void fitSize();
    void applyColours();

    QString caption_;
    COLORREF foreColor_ = 0x00000000;
    COLORREF backColor_ = 0x00FFFFFF;
    int backStyle_ = vbTransparent;
    bool autoSize_ = false;
    bool wordWrap_ = true;
};

// `family` at `points`, or its stand-in when the display lacks it: the fixed-
// pitch faces of the old desktop by the system's monospace face (Fixedsys at
// its one size), Times New Roman by a serif face, Arial by a sans-serif one,
// the Japanese Mincho faces by a Mincho (IPAMincho), any other by the default.
[[nodiscard]] QFont fontFor(const QString& family, double points);
