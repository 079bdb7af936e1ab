// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The X root as the contract's row: the suite's own display is the desktop,
// read back from the screen and the root's pixmap properties. And the row
// that proves the contract: the root's, with a backend that reports done and
// shows nothing.

#include "platform/desktop/desktoprows.h"

#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/x11rootwallpaper.h"
#include "support/desktopsession.h"

#include <QtGlobal>

#include <memory>

// Xlib's macros clash with Qt's names: X11 headers last.
#include "platform/x11/x11handles.h"

namespace {

// The root in a plain colour of none of the tests' pictures, so that no case
// sees what an earlier one left. Kelvo's pixmap stays named, for the next
// apply to release.
bool clearRoot()
{
    const X11Display display(XOpenDisplay(nullptr));
    if (!display)
        return false;
    Display* d = display.get();
    XSetWindowBackground(d, DefaultRootWindow(d), BlackPixel(d, DefaultScreen(d)));
    XClearWindow(d, DefaultRootWindow(d));
    XSync(d, False);
    return true;
}

class X11RootRow : public RowDesktop {
public:
    [[nodiscard]] Result<> start() override
    {
        if (!session_.isValid())
            return Unexpected(session_.errorString());
        if (!clearRoot())
            return Unexpected(QStringLiteral("no X display to clear"));
        return {};
    }

    // Kelvo has drawn the root by the time the apply returns: the wait is
    // the X server's alone.
    [[nodiscard]] QString mismatch(const QList<Sample>& samples) override
    {
        constexpr int serverMs = 2000;
        return screenMismatch(samples, serverMs);
    }
    // The root keeps its picture in a pixmap, whose release is tst_x11rootwallpaper's.
    [[nodiscard]] int pictures() const override { return 0; }

    [[nodiscard]] QString setting() override
    {
        return QStringLiteral("_XROOTPMAP_ID %1, ESETROOT_PMAP_ID %2")
            .arg(rootPixmapNamed("_XROOTPMAP_ID"))
            .arg(rootPixmapNamed("ESETROOT_PMAP_ID"));
    }

    bool end() override
    {
        display_ = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        return true;
    }
    void comeBack() override { qputenv("DISPLAY", display_); }

    [[nodiscard]] QByteArray logs() const override { return session_.logs(); }

private:
    DesktopSession session_;
    QByteArray display_;
};

// The root's size, and a picture said to be shown that never is.
class ShowsNothing final : public DesktopBackend {
public:
    [[nodiscard]] Result<QSize> screen() override { return X11RootDesktop().screen(); }
    [[nodiscard]] Result<> show(DesktopPicture&) override { return {}; }
};

class BrokenRow final : public X11RootRow {
public:
    [[nodiscard]] Result<> applying(const std::function<Result<>()>& apply) override
    {
        ShowsNothing backend;
        setDesktopBackend(&backend);
        Result<> result = apply();
        setDesktopBackend(nullptr);
        return result;
    }
};

}  // namespace

std::unique_ptr<RowDesktop> makeX11RootRow()
{
    return std::make_unique<X11RootRow>();
}

std::unique_ptr<RowDesktop> makeBrokenRow()
{
    return std::make_unique<BrokenRow>();
}
