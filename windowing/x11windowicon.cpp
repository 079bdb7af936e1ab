// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowing/x11windowicon.h"

#include "platform/x11/qtx11.h"

#include <QIcon>
#include <QImage>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

namespace {

// Each size as _NET_WM_ICON lists it: width, height, then ARGB pixels row by
// row, as longs (Xlib's 32-bit items).
std::vector<long> iconData(const QIcon& icon)
{
    std::vector<long> data;
    for (const QSize size : icon.availableSizes()) {
        // The ratio of 1.0 asks for the pixels as listed, without display scaling. ARGB32 is not
        // premultiplied and has one QRgb per pixel, which the row copy below relies on.
        const QImage image = icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        // An icon may hand back another size than asked; such an image is left out, so the width
        // and height written always match the pixels after them.
        if (image.size() != size)
            continue;
        data.push_back(size.width());
        data.push_back(size.height());
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            // Each 32-bit pixel widens to a long here; a 16x16 icon adds 2 + 256 = 258 items.
            data.insert(data.end(), row, row + image.width());
        }
    }
    return data;
}

}  // namespace

void setWindowManagerIcon(QWidget* window, const QIcon& icon)
{
    const auto* x11 = qtX11();
    // internalWinId() is zero until the window is made and, unlike winId(), does not make it.
    if (!x11 || !window->internalWinId() || icon.isNull())
        return;
    const std::vector<long> data = iconData(icon);
    // Replacing with an empty list would wipe an icon set earlier.
    if (data.empty())
        return;
    Display* display = x11->display();
    XChangeProperty(display, Window(window->internalWinId()), XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
    XFlush(display);
}
