// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-desktop at the login of window managers that run no autostart
// entries of their own, started by the line the README gives for each: the
// manager comes up on the suite's display with a home of its own, and the
// root window's pixels, read by the suite itself, show Kelvo's placement.
// fluxbox paints its style's background (and its last one) over the root as
// it starts; i3 is configured without Debian's dex line.

#include "platform/desktop/desktoprows.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

#ifndef KELVO_DESKTOP
#define KELVO_DESKTOP "kelvo-desktop"
#endif

namespace {

constexpr QSize kBitmapSize(100, 60);
constexpr QPoint kOrigin(300, 200);
constexpr int kStartMs = 20000;

// What the README tells a user of each manager to add, with the program's
// path for its name.
QByteArray kelvoDesktop()
{
    return QFile::encodeName(QStringLiteral(KELVO_DESKTOP));
}

// ~/.fluxbox as a user who has run fluxbox before has it: a style that
// paints the root, the background fluxbox remembers from the last session,
// and the README's two lines.
void prepareFluxbox(const QString& home)
{
    const QString dir = home + QStringLiteral("/.fluxbox");
    QVERIFY(QDir().mkpath(dir));
    writeBytes(dir + QStringLiteral("/init"), "session.styleFile: " + QFile::encodeName(dir) + "/painted\n");
    writeBytes(dir + QStringLiteral("/painted"), "background: solid\nbackground.color: #ff00ff\n");
    writeBytes(dir + QStringLiteral("/lastwallpaper"),
               "fbsetroot|-foreground #ff00ff -solid #ff00ff|style|" + qgetenv("DISPLAY") + ".0\n");
    writeBytes(dir + QStringLiteral("/overlay"), "background: unset\n");
    writeBytes(dir + QStringLiteral("/startup"), kelvoDesktop() + " &\nexec fluxbox\n");
}

// ~/.config/i3/config without Debian's "exec dex --autostart" line.
void prepareI3(const QString& configHome)
{
    const QString dir = configHome + QStringLiteral("/i3");
    QVERIFY(QDir().mkpath(dir));
    writeBytes(dir + QStringLiteral("/config"),
               "# i3 config file (v4)\nfont pango:DejaVu Sans 8\nexec --no-startup-id " + kelvoDesktop() + "\n");
}

}  // namespace

class TestWindowManagerLogin : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void placementShownAtLogin_data();
    void placementShownAtLogin();

private:
    std::unique_ptr<DesktopSession> session;
    std::unique_ptr<TemporaryWindowsDir> windir;
};

void TestWindowManagerLogin::init()
{
    session = std::make_unique<DesktopSession>();
    QVERIFY2(session->isValid(), qPrintable(session->errorString()));
    windir = std::make_unique<TemporaryWindowsDir>();
    const QString bitmap = windir->filePath(QStringLiteral("paper.bmp"));
    writeBytes(bitmap, wallpaperBitmap(kBitmapSize));
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIniNaming(bitmap, kOrigin));
}

void TestWindowManagerLogin::cleanup()
{
    if (QTest::currentTestFailed() && session)
        qWarning("%s", session->logs().constData());
    windir.reset();
    session.reset();
}

void TestWindowManagerLogin::placementShownAtLogin_data()
{
    QTest::addColumn<QString>("program");  // what the login starts
    QTest::newRow("fluxbox, through startfluxbox") << QStringLiteral("startfluxbox");
    QTest::newRow("i3 without dex") << QStringLiteral("i3");
}

void TestWindowManagerLogin::placementShownAtLogin()
{
    QFETCH(QString, program);
    if (program == QLatin1String("i3"))
        prepareI3(session->configHome());
    else
        prepareFluxbox(session->home());
    if (QTest::currentTestFailed())
        return;

    const qint64 manager = session->start(program, {},
                                          {{QStringLiteral("KELVO_WINDIR"), windir->path()},
                                           {QStringLiteral("KELVO_DESKTOP"), QString()},
                                           {QStringLiteral("XDG_CURRENT_DESKTOP"), QString()}});
    QVERIFY2(manager > 0, qPrintable(session->errorString()));
    QVERIFY(DesktopSession::waitUntil(windowManagerRunning, kStartMs));

    // fluxbox's toolbar lies along the bottom.
    const QSize screen = grabScreen().size();
    const QList<Sample> samples = bitmapSamples(kOrigin, kBitmapSize, QRect(0, 0, screen.width(), screen.height() / 2));
    QString mismatch = screenMismatch(samples);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // Still Kelvo's once the manager has settled in.
    QVERIFY(session->isRunning(manager));
    mismatch = samplesMismatch(grabScreen(), samples);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

QTEST_GUILESS_MAIN(TestWindowManagerLogin)
#include "tst_windowmanagerlogin.moc"
