// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the session in the middle of a decode that takes seconds: Kelvo
// and kelvo-desktop are gone at once, Kelvo's window having closed as at any
// session end (its settings saved, exit status 0), kelvo-desktop ended by the
// signal as it always was, and neither INI file half written.

#include "platform/image/manyscans.h"
#include "support/desktopsession.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

#ifndef KELVO_EXECUTABLE
#define KELVO_EXECUTABLE "kelvo"
#endif
#ifndef KELVO_DESKTOP
#define KELVO_DESKTOP "kelvo-desktop"
#endif

namespace {

// Seconds of processor time the process `pid` has used, user and system.
double cpuSeconds(qint64 pid)
{
    const QByteArray stat = readBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    // The fields after the command's closing parenthesis, utime the 12th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

bool holdsOpen(qint64 pid, const QString& path)
{
    const QFileInfoList fds = QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                                  .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(fds.cbegin(), fds.cend(), [&](const QFileInfo& fd) { return fd.symLinkTarget() == path; });
}

struct Run {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray err;
};

class Program {
public:
    Program(const QString& executable, const QString& runtimeDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A session has its runtime directory; without one Qt says so.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.insert(QStringLiteral("KELVO_DESKTOP"), QStringLiteral("x11-root"));
        process_.setProcessEnvironment(env);
        process_.start(executable, {});
        (void)process_.waitForStarted();
    }
    ~Program()
    {
        process_.kill();
        process_.waitForFinished();
    }
    [[nodiscard]] qint64 pid() const { return process_.processId(); }
    [[nodiscard]] bool running() const { return process_.state() != QProcess::NotRunning; }
    [[nodiscard]] Run outcome()
    {
        return {process_.exitStatus(), process_.exitCode(), process_.readAllStandardError()};
    }

private:
    QProcess process_;
};

}  // namespace

class TestInterruptedPrograms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void endAtOnceMidDecode_data();
    void endAtOnceMidDecode();

private:
    // How Kelvo ends by `signal` once the quick picture at `path` shows.
    Run endedAfterShowing(const QString& executable, const QString& path, int signal);

    QByteArray slowPicture_;
    QByteArray quickPicture_;
    QTemporaryDir runtime_;
};

void TestInterruptedPrograms::initTestCase()
{
    QVERIFY(QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Seconds to decode (its 499 scans each pass over a million blocks),
    // made in milliseconds.
    slowPicture_ = progressiveJpegOfManyScans(QSize(8000, 8000), 499);
    quickPicture_ = progressiveJpegOfManyScans(QSize(64, 48), 499);
}

Run TestInterruptedPrograms::endedAfterShowing(const QString& executable, const QString& path, int signal)
{
    writeBytes(path, quickPicture_);
    Program program(executable, runtime_.path());
    if (!program.running() || !windowShows(QRegularExpression::escape(QFileInfo(path).fileName()) + QLatin1Char('$')))
        return {};
    ::kill(pid_t(program.pid()), signal);
    if (!QTest::qWaitFor([&] { return !program.running(); }, 20000))
        return {};
    return program.outcome();
}

void TestInterruptedPrograms::endAtOnceMidDecode_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<int>("signal");
    QTest::newRow("Kelvo, terminated") << QStringLiteral(KELVO_EXECUTABLE) << SIGTERM;
    QTest::newRow("Kelvo, hung up") << QStringLiteral(KELVO_EXECUTABLE) << SIGHUP;
    QTest::newRow("Kelvo, interrupted") << QStringLiteral(KELVO_EXECUTABLE) << SIGINT;
    QTest::newRow("kelvo-desktop, terminated") << QStringLiteral(KELVO_DESKTOP) << SIGTERM;
    QTest::newRow("kelvo-desktop, interrupted") << QStringLiteral(KELVO_DESKTOP) << SIGINT;
}

void TestInterruptedPrograms::endAtOnceMidDecode()
{
    QFETCH(QString, executable);
    QFETCH(int, signal);
    TemporaryWindowsDir windows;
    const QString picture = windows.filePath(QStringLiteral("SLOW.JPG"));
    const QString winIni = windows.filePath(QStringLiteral("WIN.INI"));
    const QString dorunIni = windows.filePath(QStringLiteral("Dorun.ini"));
    const QByteArray winIniBytes = "[Desktop]\r\nWallpaper=" + QFile::encodeName(picture) + "\r\nTileWallpaper=0\r\n";
    const QByteArray dorunIniBytes = "[Kelvo]\r\nDROPCENTER=1\r\n";
    writeBytes(winIni, winIniBytes);
    writeBytes(dorunIni, dorunIniBytes);

    // What the end of the session does when no decode runs: Kelvo's window
    // closes; kelvo-desktop, which has no window, ends by the signal.
    const bool desktop = executable == QLatin1String(KELVO_DESKTOP);
    const Run expected =
        desktop ? Run{QProcess::CrashExit, signal, {}} : endedAfterShowing(executable, picture, signal);
    if (!desktop)
        QCOMPARE(expected.status, QProcess::NormalExit);
    const QByteArray expectedDorunIni = readBytes(dorunIni);
    QCOMPARE(readBytes(winIni), winIniBytes);
    writeBytes(dorunIni, dorunIniBytes);
    writeBytes(picture, slowPicture_);
    const unsigned long rootBefore = rootPixmapNamed("_XROOTPMAP_ID");

    Program program(executable, runtime_.path());
    // Well into the decode: the picture open and a third of a second of
    // processor time spent on it, of the seconds it takes.
    QTRY_VERIFY_WITH_TIMEOUT(holdsOpen(program.pid(), picture), 20000);
    const double opened = cpuSeconds(program.pid());
    QTRY_VERIFY_WITH_TIMEOUT(cpuSeconds(program.pid()) - opened >= 0.3, 20000);
    QVERIFY(program.running());
    QVERIFY(holdsOpen(program.pid(), picture));
    QCOMPARE(::kill(pid_t(program.pid()), signal), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!program.running(), 1000);

    const Run ended = program.outcome();
    QCOMPARE(ended.status, expected.status);
    QCOMPARE(ended.code, expected.code);
    QCOMPARE(ended.err, QByteArray());
    QCOMPARE(readBytes(winIni), winIniBytes);
    QCOMPARE(readBytes(dorunIni), expectedDorunIni);
    QCOMPARE(rootPixmapNamed("_XROOTPMAP_ID"), rootBefore);
}

QTEST_GUILESS_MAIN(TestInterruptedPrograms)
#include "tst_interruptedprograms.moc"
