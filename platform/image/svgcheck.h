// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What Kelvo reads of an SVG document itself, before anything draws it: that
// it is an SVG document, that it names nothing outside itself (no file, no
// address, no style sheet, no entity), that drawing it is bounded, and the
// size it is drawn at.

#include "platform/expected.h"

#include <QByteArrayView>
#include <QRectF>
#include <QSize>

// An XML document whose root element is svg, as far as `head` (the file's
// first bytes) shows it.
[[nodiscard]] bool isSvgDocument(QByteArrayView head);

struct SvgLayout {
    QSize size;        // in pixels, at 96 dpi
    QRectF viewBox;    // the user space drawn
    QRectF drawnInto;  // where the viewBox lies in the picture's pixels
};

// The layout of the SVG document `bytes`, or why Kelvo does not draw it.
// Text needs fonts, which only a program with a display has: without
// `drawsText` a document with text is refused.
[[nodiscard]] Result<SvgLayout> checkSvgDocument(QByteArrayView bytes, bool drawsText);
