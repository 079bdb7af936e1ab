// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/recordingdesktop.h"

#include "platform/desktop/desktopwallpaper.h"

#include <algorithm>

// Acts as the installed desktop backend while it lives, painting the bands of each picture shown
// into one full-size image that it keeps.
RecordingDesktop::RecordingDesktop(QSize screen) : screen_(screen)
{
    setDesktopBackend(this);
}

RecordingDesktop::~RecordingDesktop()
{
    // A backend installed since then stays in place.
    if (installedDesktopBackend() == this)
        setDesktopBackend(nullptr);
}

Result<> RecordingDesktop::show(DesktopPicture& picture)
{
    if (failing)
        return Unexpected(QStringLiteral("recording desktop: refused"));
    QImage whole(picture.size(), QImage::Format_RGB32);
    whole.fill(picture.colour());
    const bool drawn = drawBitmapBands(picture, whole.rect(), bandRows, [&whole](const QImage& band, QPoint at) {
        // Pixels take four bytes, so a band at x = 10 starts 40 bytes into the row.
        for (int y = 0; y < band.height(); ++y)
            std::copy_n(band.constScanLine(y), band.width() * 4, whole.scanLine(at.y() + y) + qsizetype(at.x()) * 4);
        return true;
    });
    if (!drawn)
        return Unexpected(QStringLiteral("recording desktop: the bitmap cannot be decoded"));
    // Reached only when the whole picture was drawn, so a failure adds nothing.
    shown.append(whole);
    return {};
}
