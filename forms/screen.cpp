// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen.h"

#include "windowing/workarea.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

const ScreenMetrics* overridden = nullptr;

// The designs were laid out for the desktop's standard font at this size.
constexpr double designPointSize = 9;

// Each monitor in physical pixels, from the virtual desktop's corner.
QList<QRect> monitorsOf(const QScreen& primary)
{
    const double ratio = primary.devicePixelRatio();
    const QPoint corner = primary.virtualGeometry().topLeft();
    QList<QRect> monitors;
    for (const QScreen* screen : primary.virtualSiblings()) {
        const QRect g = screen->geometry().translated(-corner);
        monitors.append(
            QRect(qRound(g.x() * ratio), qRound(g.y() * ratio), qRound(g.width() * ratio), qRound(g.height() * ratio)));
    }
    return monitors;
}

ScreenMetrics desktopMetrics()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const double ratio = screen->devicePixelRatio();
    const QSize logical = screen->virtualGeometry().size();
    const QRect monitor = screen->geometry();
    return {QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)),
            1440.0 / (screen->logicalDotsPerInchX() * ratio), 1440.0 / (screen->logicalDotsPerInchY() * ratio),
            QRect(qRound(monitor.x() * ratio), qRound(monitor.y() * ratio), qRound(monitor.width() * ratio),
                  qRound(monitor.height() * ratio)),
            monitorsOf(*screen)};
}

ScreenMetrics metrics()
{
    return overridden ? *overridden : desktopMetrics();
}

}  // namespace

double Screen::width() const
{
    const ScreenMetrics m = metrics();
    return m.pixels.width() * m.twipsPerPixelX;
}

double Screen::height() const
{
    const ScreenMetrics m = metrics();
    return m.pixels.height() * m.twipsPerPixelY;
}

double Screen::twipsPerPixelX() const
{
    return metrics().twipsPerPixelX;
}

double Screen::twipsPerPixelY() const
{
    return metrics().twipsPerPixelY;
}

QRectF Screen::primaryMonitor() const
{
    const ScreenMetrics m = metrics();
    const QRect monitor = m.primaryMonitor.isEmpty() ? QRect(QPoint(), m.pixels) : m.primaryMonitor;
    return {monitor.x() * m.twipsPerPixelX, monitor.y() * m.twipsPerPixelY, monitor.width() * m.twipsPerPixelX,
            monitor.height() * m.twipsPerPixelY};
}

QRectF Screen::primaryWorkArea() const
{
    const ScreenMetrics m = metrics();
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double ratio = primary ? primary->devicePixelRatio() : 1;
    const QMargins panels = panelMargins(primary);
    const double perX = ratio * m.twipsPerPixelX;
    const double perY = ratio * m.twipsPerPixelY;
    return primaryMonitor().adjusted(panels.left() * perX, panels.top() * perY, -panels.right() * perX,
                                     -panels.bottom() * perY);
}

QList<QRect> Screen::monitors() const
{
    const ScreenMetrics m = metrics();
    return m.monitors.isEmpty() ? QList<QRect>{QRect(QPoint(), m.pixels)} : m.monitors;
}

Screen& TheScreen()
{
    static Screen screen;
    return screen;
}

double screenTwipsPerPixel()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? 1440.0 / screen->logicalDotsPerInchY() : 15.0;
}

double layoutScale()
{
    // Measured again only when the font or the dpi changes.
    static QFont measuredFont;
    static double measuredDpi = 0;
    static double scale = 1;
    const QFont font = QGuiApplication::font();
    const double dpi = 1440.0 / screenTwipsPerPixel();
    if (font != measuredFont || dpi != measuredDpi) {
        const QFontMetricsF user(font);
        const QFontMetricsF design(QFont(QStringLiteral("Sans Serif"), designPointSize));
        scale = std::max({1.0, user.height() / design.height(), user.averageCharWidth() / design.averageCharWidth()});
        measuredFont = font;
        measuredDpi = dpi;
    }
    return scale;
}

double formTwipsPerPixel()
{
    return screenTwipsPerPixel() / layoutScale();
}

int twipsToPixels(double twips)
{
    return int(std::lround(twips / formTwipsPerPixel()));
}

ScopedScreenMetrics::ScopedScreenMetrics(const ScreenMetrics& metrics) : previous_(overridden), metrics_(metrics)
{
    overridden = &metrics_;
}

ScopedScreenMetrics::~ScopedScreenMetrics()
{
    overridden = previous_;
}
