// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a desktop backend is: the composed desktop it is given, in bands, and
// the two questions it answers (the screen it shows, and showing a picture,
// done or why not). A recording desktop stands in for a real one in tests.

#include "platform/expected.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <functional>

// Where the composed desktop goes: the desktop colour everywhere but where
// the bitmap lies, and that area handed over in horizontal bands, top to
// bottom, so that neither a large screen nor a large bitmap is ever held
// whole, and a backend can fill the plain colour without sending it.
class DesktopPicture {
public:
    virtual ~DesktopPicture() = default;
    [[nodiscard]] virtual QSize size() const = 0;
    // The colour of everything outside bitmapArea().
    [[nodiscard]] virtual QRgb colour() const = 0;
    // The part of the screen the bitmap (or its tiles) covers; empty when the
    // desktop shows its colour alone.
    [[nodiscard]] virtual QRect bitmapArea() const = 0;
    // Draws the screen pixels of the rectangle of band.size() at `at`, which
    // lies within bitmapArea(), into `band`, a Format_RGB32 image that the
    // caller may reuse from band to band. False when the bitmap cannot be
    // decoded.
    [[nodiscard]] virtual bool drawBand(QImage& band, QPoint at) = 0;
    // The band height that suits this picture: bands of about 512 KB, taller
    // where each band costs a pass over the bitmap's data.
    [[nodiscard]] virtual int bandRows() const;
};

class DesktopBackend {
public:
    virtual ~DesktopBackend() = default;
    // The whole screen the backend shows, in physical pixels, or why no
    // desktop is reachable.
    [[nodiscard]] virtual Result<QSize> screen() = 0;
    // Shows `picture` as the desktop; done only once the desktop has taken
    // it, else the reason, and the desktop is as it was.
    [[nodiscard]] virtual Result<> show(DesktopPicture& picture) = 0;
};

// For backends: draws the part of the bitmap area of `picture` that lies in
// `region` band by band into one reused image, `rows` rows a band (0: the
// picture's own choice), and hands each band with the screen position of its
// top-left pixel to `deliver`. False as soon as a band cannot be drawn or
// `deliver` refuses it.
[[nodiscard]] bool drawBitmapBands(DesktopPicture& picture, QRect region, int rows,
                                   const std::function<bool(const QImage& band, QPoint at)>& deliver);
