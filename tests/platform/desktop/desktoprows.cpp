// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/desktoprows.h"

#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/x11desktopwindow.h"
#include "support/desktopsession.h"

#include <QImage>
#include <QRegularExpression>

// Xlib's macros clash with Qt's names: X11 headers last.
#include "platform/x11/x11handles.h"

#include <X11/Xatom.h>

namespace {

QString hex(QRgb colour)
{
    return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

QRect boundingBox(const QList<Monitor>& monitors)
{
    QRect box;
    for (const Monitor& monitor : monitors)
        box |= monitor.geometry;
    return box;
}

// The whole reason, escaped: a row whose reason has no variable part.
QString exactly(const QString& reason)
{
    return QRegularExpression::escape(reason);
}

}  // namespace

QList<Sample> bitmapSamples(QPoint at, QSize bitmap, const QRegion& visible)
{
    QList<Sample> samples;
    const auto add = [&](QPoint point, QRgb colour) {
        if (visible.contains(point))
            samples.append({point, colour});
    };
    const QRect box(at, bitmap);
    for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        const QPoint inBitmap = corner - at;
        add(corner, wallpaperPixel(inBitmap.x(), inBitmap.y()));
        const QPoint outward(corner.x() == box.left() ? -1 : 1, corner.y() == box.top() ? -1 : 1);
        add(corner + outward, wallpaperDesktopColour);
    }
    const QRect screen = visible.boundingRect();
    for (const QPoint corner : {screen.topLeft(), screen.topRight(), screen.bottomLeft(), screen.bottomRight()})
        if (!box.contains(corner))
            add(corner, wallpaperDesktopColour);
    return samples;
}

QPoint placedBitmap(QPoint origin, QSize bitmap, QSize screen)
{
    return {origin.x() ? origin.x() : (screen.width() - bitmap.width()) / 2,
            origin.y() ? origin.y() : (screen.height() - bitmap.height()) / 2};
}

QString samplesMismatch(const QImage& image, const QList<Sample>& samples, QPoint origin)
{
    if (image.isNull())
        return QStringLiteral("nothing could be read");
    if (samples.isEmpty())
        return QStringLiteral("no sample lies where the desktop can be seen");
    QStringList wrong;
    for (const Sample& sample : samples) {
        const QPoint p = sample.at - origin;
        const QRgb seen = image.valid(p) ? image.pixel(p) : 0;
        if ((seen & 0xFFFFFF) != (sample.colour & 0xFFFFFF))
            wrong.append(QStringLiteral("(%1,%2) shows %3, not %4")
                             .arg(sample.at.x())
                             .arg(sample.at.y())
                             .arg(hex(seen), hex(sample.colour)));
    }
    return wrong.join(QStringLiteral("; "));
}

QString screenMismatch(const QList<Sample>& samples, int timeoutMs)
{
    (void)waitForScreen([&](const QImage& screen) { return samplesMismatch(screen, samples).isEmpty(); }, timeoutMs);
    return samplesMismatch(grabScreen(), samples);
}

QSize RowDesktop::screen() const
{
    // The screen starts at the origin, whatever lies there.
    return QRect(QPoint(0, 0), boundingBox(x11Monitors()).bottomRight()).size();
}

QRegion RowDesktop::visible() const
{
    QRegion region;
    for (const Monitor& monitor : x11Monitors())
        region += monitor.geometry;
    return region;
}

int RowDesktop::pictures() const
{
    return int(x11Monitors().size());
}

// How each desktop is brought up, read and ended is its row's file; what the
// contract expects of it besides is here.
const QList<DesktopRow>& desktopRows()
{
    // Started: dconf on the run's session bus. Read: gsettings, and the
    // picture the setting names. Gone: Kelvo's session bus address names no
    // bus. Ended before the read-back: the session bus, after which dconf's
    // database, which gsettings reads without it, still names the new picture.
    const auto gsettings = [](const QString& name, const QByteArray& session) {
        return DesktopRow{.name = name,
                          .session = session,
                          .gonePattern = name + QStringLiteral(": no session bus \\(.*\\)"),
                          .endedPattern = exactly(name + QStringLiteral(": the session bus ended before the "
                                                                        "setting was read back")),
                          .keepsNewPictures = true,
                          .readableWhenGone = true,
                          .make = [name] { return makeGSettingsRow(name); }};
    };
    // Started: openbox, then the desktop. Read: the screen. Gone: ended.
    // Ended before the read-back: killed, once handed the picture, which it
    // cannot be asked about nor made to forget: the picture stays.
    const auto pcmanfm = [](const QString& name, const QString& program, const QByteArray& session) {
        return DesktopRow{.name = name,
                          .session = session,
                          .gonePattern = exactly(
                              QStringLiteral("%1: %2 draws no desktop window on the X display").arg(name, program)),
                          .endedPattern = exactly(name + QStringLiteral(": the desktop window went away")),
                          .keepsNewPictures = true,
                          .make = [name] { return makePcmanfmRow(name); }};
    };
    static const QList<DesktopRow> rows{
        // Started: nothing but the suite's display. Read: the screen and the
        // root's pixmap properties. Gone: no $DISPLAY for Kelvo.
        {.name = QStringLiteral("x11-root"),
         .gonePattern = exactly(QStringLiteral("X11 root window: no X display ($DISPLAY is not set)")),
         // The pixmap is made, drawn and named in one step: nothing is set
         // that could be read back, and it keeps no file in the store.
         .noReadBack = QStringLiteral("the root is set in one step, with nothing to read back"),
         .readableWhenGone = true,
         .make = makeX11RootRow},
        gsettings(QStringLiteral("gnome"), "GNOME"),
        gsettings(QStringLiteral("cinnamon"), "X-Cinnamon"),
        gsettings(QStringLiteral("mate"), "MATE"),
        // Started: kwin_x11, then plasmashell. Read: the screen, and what its
        // scripting interface says it shows. Gone: plasmashell ended. Ended
        // before the read-back: killed, then started again; it saved the new
        // pictures' names as the script ended.
        {.name = QStringLiteral("kde"),
         .session = "KDE",
         .gonePattern = QStringLiteral("kde: plasmashell did not answer \\(.*\\)"),
         .endedPattern = QStringLiteral("kde: plasmashell did not answer \\(.*\\)"),
         .keepsNewPictures = true,
         .make = makePlasmaRow},
        // Started: xfconfd, xfwm4, then xfdesktop. Read: the screen and
        // xfconf-query. Gone: Kelvo's session bus address names no bus. Ended
        // before the read-back: xfconfd killed, which the bus starts again
        // without what it had not written; Kelvo puts back what it changed.
        {.name = QStringLiteral("xfce"),
         .session = "XFCE",
         .gonePattern = QStringLiteral("xfce: no session bus \\(.*\\)"),
         .endedPattern = QStringLiteral("xfce: Xfconf did not keep /backdrop/.*"),
         .readableWhenGone = true,
         .make = makeXfceRow},
        pcmanfm(QStringLiteral("lxqt"), QStringLiteral("pcmanfm-qt"), "LXQt"),
        pcmanfm(QStringLiteral("lxde"), QStringLiteral("pcmanfm"), "LXDE"),
        // Started: a headless sway as an unprivileged user. Read: grim. Gone:
        // ended. Ended before the read-back: killed; a sway started again
        // knows nothing of Kelvo's pictures.
        {.name = QStringLiteral("sway"),
         .session = "sway",
         .gonePattern = QStringLiteral("sway: cannot connect to the IPC socket \".*\": .*"),
         .endedPattern = QStringLiteral("sway: cannot read the outputs: .*"),
         .make = makeSwayRow},
        // Started: the same sway, named as another wlroots compositor. Read:
        // grim. Gone: ended. Ended before the read-back: killed, and with it
        // the swaybg processes Kelvo had just started.
        {.name = QStringLiteral("wlroots"),
         .session = "wayfire",
         .gonePattern = QStringLiteral("wlroots: cannot connect to the Wayland display \".*\": .*"),
         .endedPattern = QStringLiteral("wlroots: cannot connect to the Wayland display \".*\": .*"),
         .make = makeWlrootsRow},
    };
    return rows;
}

QList<DesktopRow> contractRows()
{
    QList<DesktopRow> rows = desktopRows();
    if (qEnvironmentVariable("KELVO_CONTRACT_BROKEN") == QLatin1String("1")) {
        // The root's row, with a backend that says done and shows nothing.
        DesktopRow broken = rows.front();
        broken.name = QStringLiteral("broken");
        broken.make = makeBrokenRow;
        rows.append(broken);
    }
    const QString only = qEnvironmentVariable("KELVO_CONTRACT_ROW");
    if (!only.isEmpty())
        rows.removeIf([&](const DesktopRow& row) { return row.name != only; });
    return rows;
}

bool windowManagerRunning()
{
    const X11Display display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    Display* d = display.get();
    X11ErrorTrap trap(d);
    const auto check = x11LongProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    if (check.size() != 1)
        return false;
    const auto self = x11LongProperty(d, check.front(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
    return !trap.failed() && self.size() == 1 && self.front() == check.front();
}

void endLastingSessions()
{
    endGSettingsSession();
}
