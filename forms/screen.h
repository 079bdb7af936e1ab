// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen as forms see it: the whole virtual desktop, its size in twips and
// the twips-per-pixel factors of its physical pixels. Tests put a screen of
// their own in its place with ScopedScreenMetrics.

#include <QList>
#include <QRect>
#include <QRectF>
#include <QSize>

struct ScreenMetrics {
    QSize pixels;  // the virtual desktop in physical pixels
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
    QRect primaryMonitor = {};   // physical pixels; empty: the whole desktop
    QList<QRect> monitors = {};  // physical pixels of the desktop; empty: one, the whole desktop
};

class Screen {
public:
    [[nodiscard]] double width() const;   // twips
    [[nodiscard]] double height() const;  // twips
    [[nodiscard]] double twipsPerPixelX() const;
    [[nodiscard]] double twipsPerPixelY() const;
    // The primary monitor's part of the screen, twips: where windows centre.
    [[nodiscard]] QRectF primaryMonitor() const;
    // The part of it windows may cover, the panels left out, twips.
    [[nodiscard]] QRectF primaryWorkArea() const;
    // Every monitor's part of the screen, physical pixels from its top-left
    // corner; the whole screen as one where none is known.
    [[nodiscard]] QList<QRect> monitors() const;
};

// The one screen object of the program.
[[nodiscard]] Screen& TheScreen();

// Twips per logical pixel of a form's surface: forms lay out in these. The
// designs are sized for their font, so where the user's font is larger the
// layout grows with it: 1440 / logical dpi, divided by layoutScale().
[[nodiscard]] double formTwipsPerPixel();

// The twips position `twips` snapped to the surface pixel it falls on.
[[nodiscard]] int twipsToPixels(double twips);

// How much larger the user's font (the application's) is than the designs'
// font at the same dpi, as dialog units measured it: the larger of the ratios
// of their heights and average widths, never below 1. The dpi itself is not
// in it: twips already follow the dpi.
[[nodiscard]] double layoutScale();

// Twips per logical pixel of the screen, whatever the font: where windows go.
[[nodiscard]] double screenTwipsPerPixel();

class ScopedScreenMetrics {
public:
    explicit ScopedScreenMetrics(const ScreenMetrics& metrics);
    ~ScopedScreenMetrics();
    ScopedScreenMetrics(const ScopedScreenMetrics&) = delete;
    ScopedScreenMetrics& operator=(const ScopedScreenMetrics&) = delete;

private:
    const ScreenMetrics* previous_;
    ScreenMetrics metrics_;
};
