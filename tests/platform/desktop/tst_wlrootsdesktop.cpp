// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// setDesktopWallpaper on a wlroots compositor: the suite's headless sway,
// whose configuration starts no background of its own, set through the
// swaybg processes Kelvo starts, and read back by grim. What every desktop
// does is tst_desktopcontract's; here, the same pixels as sway's own
// backend gives, one swaybg per output after any number of applies, a swaybg
// Kelvo did not start left alone, and the compositors' session names.

#include "platform/desktop/desktopchoice.h"
#include "platform/desktop/desktopwallpaper.h"
#include "platform/desktop/wallpaperfixtures.h"
#include "platform/desktop/wlrootsrow.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

const QSize bitmapSize(101, 61);

QRect outputRect(int index)
{
    return index == 0 ? QRect(QPoint(0, 0), swayFirstOutputSize)
                      : QRect(QPoint(swayFirstOutputSize.width(), 0), swaySecondOutputSize);
}

QRegion outputsRegion(int outputs)
{
    QRegion region(outputRect(0));
    if (outputs == 2)
        region += outputRect(1);
    return region;
}

// The swaybg processes running now on the compositor at `display`, by pid,
// as /proc lists them: other suites' sways have theirs.
QList<qint64> swaybgsOn(const QByteArray& display)
{
    QList<qint64> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        if (!isPid || !stat.open(QIODevice::ReadOnly) || !environ.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // A zombie has ended; only its parent's wait is missing.
        if (line.contains(" (swaybg) ") && !line.contains(") Z ") &&
            environ.readAll().split('\0').contains("WAYLAND_DISPLAY=" + display))
            pids.append(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

}  // namespace

class WlrootsDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsWhatTheSwayBackendShows_data();
    void showsWhatTheSwayBackendShows();
    void leavesOneSwaybgPerOutput();
    void neverEndsASwaybgItDidNotStart_data();
    void neverEndsASwaybgItDidNotStart();
    void isChosenByTheCompositorsName_data();
    void isChosenByTheCompositorsName();

private:
    [[nodiscard]] bool startSway(int outputs);
    [[nodiscard]] Result<> apply(const QString& backend, QPoint origin);
    // Each output's pixels once they show the bitmap placed for `origin`.
    [[nodiscard]] QList<QImage> shownBy(const QString& backend, int outputs, QPoint origin);
    // The swaybg processes of Kelvo's record.
    [[nodiscard]] QList<qint64> recorded() const;
    [[nodiscard]] QString recordPath() const;
    [[nodiscard]] QList<qint64> runningSwaybgs() const { return swaybgsOn(qgetenv("WAYLAND_DISPLAY")); }

    std::unique_ptr<SwaySession> sway;
    std::unique_ptr<TemporaryWindowsDir> windir;
    QString bitmapPath;
};

void WlrootsDesktopTest::init()
{
    windir = std::make_unique<TemporaryWindowsDir>();
    // sway's user reads nothing here, but Kelvo runs as that user while it applies.
    QVERIFY(::chmod(QFile::encodeName(windir->path()).constData(), 0755) == 0);
    bitmapPath = windir->filePath(QStringLiteral("paper.bmp"));
    writeBytes(bitmapPath, wallpaperBitmap(bitmapSize));
    QVERIFY(::chmod(QFile::encodeName(bitmapPath).constData(), 0644) == 0);
}

void WlrootsDesktopTest::cleanup()
{
    if (QTest::currentTestFailed() && sway)
        qWarning().noquote() << sway->session().logs();
    sway.reset();
    windir.reset();
    qunsetenv("KELVO_DESKTOP");
}

bool WlrootsDesktopTest::startSway(int outputs)
{
    sway = std::make_unique<SwaySession>();
    const Result<> up = sway->start(outputs);
    if (!up)
        qWarning("%s", qPrintable(up.error()));
    return up && sway->useDataHome(QStringLiteral("plain"));
}

Result<> WlrootsDesktopTest::apply(const QString& backend, QPoint origin)
{
    const QString winIni = windir->filePath(QStringLiteral("WIN.INI"));
    writeBytes(winIni, wallpaperWinIni(origin, 0));
    (void)::chmod(QFile::encodeName(winIni).constData(), 0644);
    qputenv("KELVO_DESKTOP", backend.toUtf8());
    const AsWlrootsUser asWlrootsUser(*sway);
    return setDesktopWallpaper(bitmapPath, 0);
}

QList<QImage> WlrootsDesktopTest::shownBy(const QString& backend, int outputs, QPoint origin)
{
    if (!startSway(outputs)) {
        qWarning("sway did not start");
        return {};
    }
    const Result<> result = apply(backend, origin);
    if (!result) {
        qWarning("%s: %s", qPrintable(backend), qPrintable(result.error()));
        return {};
    }
    const QString mismatch =
        sway->mismatch(bitmapSamples(placedBitmap(origin, bitmapSize, outputsRegion(outputs).boundingRect().size()),
                                     bitmapSize, outputsRegion(outputs)));
    if (!mismatch.isEmpty()) {
        qWarning("%s: %s", qPrintable(backend), qPrintable(mismatch));
        return {};
    }
    QList<QImage> shown{sway->screenshot(swayFirstOutput)};
    if (outputs == 2)
        shown.append(sway->screenshot(swaySecondOutput));
    sway.reset();
    return shown;
}

QString WlrootsDesktopTest::recordPath() const
{
    return sway->session().unprivilegedRuntimeDir() + QStringLiteral("/kelvo/swaybg");
}

QList<qint64> WlrootsDesktopTest::recorded() const
{
    QList<qint64> pids;
    for (const QByteArray& line : readBytes(recordPath()).split('\n'))
        if (!line.isEmpty())
            pids.append(line.split(' ').first().toLongLong());
    std::sort(pids.begin(), pids.end());
    return pids;
}

void WlrootsDesktopTest::showsWhatTheSwayBackendShows_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("one output, at 300,200") << 1 << QPoint(300, 200);
    QTest::newRow("one output, centred") << 1 << QPoint(0, 0);
    // The left 100 columns of the bitmap on the first output.
    QTest::newRow("two outputs, across the seam") << 2 << QPoint(1180, 100);
    QTest::newRow("two outputs, centred") << 2 << QPoint(0, 0);
}

// Every pixel of every output, as grim reads it, against what sway's own
// backend shows on a sway started afresh.
void WlrootsDesktopTest::showsWhatTheSwayBackendShows()
{
    QFETCH(int, outputs);
    QFETCH(QPoint, origin);

    const QList<QImage> bySway = shownBy(QStringLiteral("sway"), outputs, origin);
    QCOMPARE(bySway.size(), outputs);
    const QList<QImage> byWlroots = shownBy(QStringLiteral("wlroots"), outputs, origin);
    QCOMPARE(byWlroots.size(), outputs);
    for (int i = 0; i < outputs; ++i) {
        QCOMPARE(byWlroots[i].size(), outputRect(i).size());
        QVERIFY2(byWlroots[i] == bySway[i], qPrintable(QStringLiteral("output %1 differs").arg(i + 1)));
    }
}

void WlrootsDesktopTest::leavesOneSwaybgPerOutput()
{
    QVERIFY(startSway(2));
    QCOMPARE(runningSwaybgs(), QList<qint64>());  // sway started none

    for (const QPoint origin : {QPoint(300, 200), QPoint(40, 500), QPoint(0, 0)}) {
        const Result<> result = apply(QStringLiteral("wlroots"), origin);
        QVERIFY2(result, qPrintable(result.error_or(QString())));
        QTRY_COMPARE(runningSwaybgs().size(), 2);
        QCOMPARE(runningSwaybgs(), recorded());
    }
    const QString shown = sway->mismatch(bitmapSamples(
        placedBitmap({0, 0}, bitmapSize, outputsRegion(2).boundingRect().size()), bitmapSize, outputsRegion(2)));
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
}

void WlrootsDesktopTest::neverEndsASwaybgItDidNotStart_data()
{
    QTest::addColumn<bool>("inTheRecord");
    QTest::newRow("started by another program") << false;
    // As when the swaybg Kelvo recorded ended and its pid went to another.
    QTest::newRow("its pid in the record, with another start time") << true;
}

void WlrootsDesktopTest::neverEndsASwaybgItDidNotStart()
{
    QFETCH(bool, inTheRecord);
    QVERIFY(startSway(1));
    // On an output sway does not have: it runs and shows nothing.
    const qint64 other =
        sway->session().startUnprivileged(QStringLiteral("swaybg"), {QStringLiteral("-o"), QStringLiteral("NOWHERE-1"),
                                                                     QStringLiteral("-c"), QStringLiteral("#123456")});
    QVERIFY2(other > 0, qPrintable(sway->session().errorString()));
    QTRY_COMPARE(runningSwaybgs(), QList<qint64>{other});
    if (inTheRecord) {
        const QString record = recordPath();
        const AsWlrootsUser asWlrootsUser(*sway);
        QVERIFY(::mkdir(QFile::encodeName(QFileInfo(record).path()).constData(), 0700) == 0);
        writeBytes(record, QByteArray::number(other) + " 1\n");
    }

    for (const QPoint origin : {QPoint(300, 200), QPoint(40, 500)}) {
        const Result<> result = apply(QStringLiteral("wlroots"), origin);
        QVERIFY2(result, qPrintable(result.error_or(QString())));
        QList<qint64> kelvos = recorded();
        QCOMPARE(kelvos.size(), 1);
        QVERIFY(!kelvos.contains(other));
        kelvos.append(other);
        std::sort(kelvos.begin(), kelvos.end());
        QTRY_COMPARE(runningSwaybgs(), kelvos);
    }
    QVERIFY(sway->session().isRunning(other));
}

void WlrootsDesktopTest::isChosenByTheCompositorsName_data()
{
    QTest::addColumn<QByteArray>("session");
    QTest::newRow("wayfire") << QByteArray("wayfire");
    QTest::newRow("labwc") << QByteArray("labwc:wlroots");
    QTest::newRow("river") << QByteArray("river");
    QTest::newRow("Hyprland") << QByteArray("Hyprland");
}

void WlrootsDesktopTest::isChosenByTheCompositorsName()
{
    QFETCH(QByteArray, session);
    QVERIFY(startSway(1));
    qputenv("XDG_CURRENT_DESKTOP", session);

    const Result<DesktopChoice> choice = chooseDesktop();
    QCOMPARE(choice.error_or(QString()), QString());
    QCOMPARE(choice->backend, QStringLiteral("wlroots"));
    QVERIFY(!choice->alsoRoot);
}

QTEST_GUILESS_MAIN(WlrootsDesktopTest)
#include "tst_wlrootsdesktop.moc"
