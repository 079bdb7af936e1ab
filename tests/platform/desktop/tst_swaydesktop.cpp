// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// setDesktopWallpaper on sway itself: a headless sway started by the suite
// (as an unprivileged user, since sway refuses root), the wallpaper set
// through its IPC socket, and each output's pixels read back by grim, a
// screenshot tool of its own, 1:1. What every desktop does is
// tst_desktopcontract's; here, a path that sway's parser would take apart, a
// bitmap across two outputs, and a Wayland session whose sway is gone.

#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/swayrow.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

#include <memory>

namespace {

const QSize bitmapSize(101, 61);

// Kelvo's pictures in the wallpaper directory under XDG_DATA_HOME.
QStringList storedPictures()
{
    const QDir dir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/kelvo/wallpaper"));
    return dir.entryList(QDir::Files, QDir::Name);
}

}  // namespace

class SwayDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsAPictureWhosePathSwaysParserWouldTakeApart();
    void showsAPicturePerOutput();
    void failsWhenTheSessionsSwayIsGone();

private:
    [[nodiscard]] bool startSway(int outputs);
    [[nodiscard]] Result<> apply(QPoint origin);
    void verifyShown(const QList<Sample>& samples);
    void useDataHome(const QString& name);

    std::unique_ptr<SwaySession> sway;
    std::unique_ptr<TemporaryWindowsDir> windir;
    QString bitmapPath;
};

void SwayDesktopTest::init()
{
    sway = std::make_unique<SwaySession>();
    QVERIFY2(sway->session().isValid(), qPrintable(sway->session().errorString()));
    windir = std::make_unique<TemporaryWindowsDir>();
    // sway's user reads nothing here, but Kelvo runs as that user while it applies.
    QVERIFY(::chmod(QFile::encodeName(windir->path()).constData(), 0755) == 0);
    bitmapPath = windir->filePath(QStringLiteral("paper.bmp"));
    writeBytes(bitmapPath, wallpaperBitmap(bitmapSize));
    QVERIFY(::chmod(QFile::encodeName(bitmapPath).constData(), 0644) == 0);
}

void SwayDesktopTest::cleanup()
{
    if (QTest::currentTestFailed())
        qWarning().noquote() << sway->session().logs();
    sway.reset();
    windir.reset();
}

bool SwayDesktopTest::startSway(int outputs)
{
    const Result<> up = sway->start(outputs);
    if (!up)
        qWarning("%s", qPrintable(up.error()));
    return up.has_value();
}

// XDG_DATA_HOME as a directory `name` of sway's user, whose pictures sway reads.
void SwayDesktopTest::useDataHome(const QString& name)
{
    const Result<> used = sway->useDataHome(name);
    QVERIFY2(used, qPrintable(used.error_or(QString())));
}

Result<> SwayDesktopTest::apply(QPoint origin)
{
    writeBytes(windir->filePath(QStringLiteral("WIN.INI")), wallpaperWinIni(origin, 0));
    (void)::chmod(QFile::encodeName(windir->filePath(QStringLiteral("WIN.INI"))).constData(), 0644);
    const AsSwayUser asSwayUser;
    return setDesktopWallpaper(bitmapPath, 0);
}

void SwayDesktopTest::verifyShown(const QList<Sample>& samples)
{
    const QString mismatch = sway->mismatch(samples);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// Sway reads its commands, then the path as a shell word: none of it may end
// the command, start another or expand. Any of it that did would end sway or
// change the path, and the bitmap would not be shown.
void SwayDesktopTest::showsAPictureWhosePathSwaysParserWouldTakeApart()
{
    QVERIFY(startSway(1));
    useDataHome(QStringLiteral("my  pictures \"quoted\" 'single'; exit, exit $HOME $(swaymsg exit) `swaymsg exit` "
                               "\\$x \\\\ * ~ [a] #{} & | < > ! % ^ = : @ é"));

    const Result<> result = apply(QPoint(300, 200));
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    verifyShown(bitmapSamples({300, 200}, bitmapSize, QRect(QPoint(0, 0), swayFirstOutputSize)));
    QCOMPARE(storedPictures().size(), 1);
}

void SwayDesktopTest::showsAPicturePerOutput()
{
    QVERIFY(startSway(2));
    useDataHome(QStringLiteral("plain"));

    // The bitmap straddles the two outputs: its left 100 columns on the first.
    const Result<> result = apply(QPoint(1180, 100));
    QVERIFY2(result.has_value(), qPrintable(result.error_or(QString())));
    const QRect first(QPoint(0, 0), swayFirstOutputSize);
    const QRect second(first.topRight() + QPoint(1, 0), swaySecondOutputSize);
    QList<Sample> samples = bitmapSamples({1180, 100}, bitmapSize, QRegion(first) + second);
    samples += {{{1279, 100}, wallpaperPixel(99, 0)},
                {{1279, 160}, wallpaperPixel(99, 60)},
                {first.bottomRight(), wallpaperDesktopColour},
                {second.bottomRight(), wallpaperDesktopColour}};
    verifyShown(samples);
    QCOMPARE(storedPictures().size(), 2);
}

// A Wayland session names sway, which is gone: no other desktop is taken in
// its place, not even the X root XWayland would offer.
void SwayDesktopTest::failsWhenTheSessionsSwayIsGone()
{
    QVERIFY(startSway(1));
    useDataHome(QStringLiteral("plain"));
    QVERIFY(apply(QPoint(300, 200)).has_value());
    const QStringList before = storedPictures();
    sway->session().end(sway->pid());

    qunsetenv("KELVO_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "sway");
    const Result<> result = apply(QPoint(10, 20));
    QVERIFY(!result.has_value());
    QVERIFY2(result.error().contains(QStringLiteral("sway")), qPrintable(result.error_or(QString())));
    QCOMPARE(storedPictures(), before);
}

QTEST_GUILESS_MAIN(SwayDesktopTest)
#include "tst_swaydesktop.moc"
