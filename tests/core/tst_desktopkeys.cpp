// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// WIN.INI's wallpaper keys as plain values: reading them, and the three write
// sequences in their exact orders with the writes that failed. No window is
// needed.

#include "core/desktopkeys.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTest>

namespace {

// These names serve as file names inside the temporary directory and are also compared with the
// file name each recorded write carries. QString's == is case-sensitive, so the spelling must
// match what the key functions pass.
const QString winIni = QStringLiteral("WIN.INI");
const QString dorun = QStringLiteral("Dorun.ini");

}  // namespace

// Each test sets up a fresh TemporaryWindowsDir, calls the key functions, which take no path, and
// checks three things: the returned set of failed writes, the order a RecordingProfileWrites saw,
// and the bytes left on disk. The directory is declared before the recorder and before any call,
// so it is in place for every read and write and outlives the recorder.
class DesktopKeysFile : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void applySequence();
    void centreSequence();
    void restoreSequence();
    void failedWritesAreNamed_data();
    void failedWritesAreNamed();
    void aFailedCentredWriteIsReportedBeforeTheNext();
};

void DesktopKeysFile::read_data()
{
    QTest::addColumn<QByteArray>("winIniBytes");
    QTest::addColumn<QString>("wallPaper");  // "<none>" when there is none
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // A slash and 299 letters make 300 characters, so the row that expects 254 loses the last 46.
    const QString longPath = QStringLiteral("/") + QString(299, QLatin1Char('p'));
    QTest::newRow("no keys") << QByteArray("[Desktop]\n") << "<none>" << 0 << 0;
    // The section is spelt [desktop] here and [Desktop] in the other rows; both must be found, so
    // section names match whatever their case.
    QTest::newRow("all keys") << QByteArray(
                                     "[desktop]\nWallPaper=/w/a.bmp\nWallPaperOriginX=37\nWallPaperOriginY=1500\n")
                              << "/w/a.bmp" << 37 << 1500;
    QTest::newRow("negative origins") << QByteArray("[Desktop]\nWallPaperOriginX=-12\nWallPaperOriginY=-1\n")
                                      << "<none>" << -12 << -1;
    QTest::newRow("no WallPaper, none") << QByteArray("[Desktop]\nWallPaperOriginX=1\n") << "<none>" << 1 << 0;
    // A key with an empty value reads the same as a missing key.
    QTest::newRow("empty WallPaper, none") << QByteArray("[Desktop]\nWallPaper=\n") << "<none>" << 0 << 0;
    QTest::newRow("long path cut to 254") << "[Desktop]\nWallPaper=" + longPath.toUtf8() + "\n"
                                          << longPath.left(254) << 0 << 0;
    // Leading digits count and the rest is dropped, so "40two" gives 40; "x" has no digits and
    // gives 0, the same as a missing key.
    QTest::newRow("not a plain number") << QByteArray("[Desktop]\nWallPaperOriginX=40two\nWallPaperOriginY=x\n")
                                        << "<none>" << 40 << 0;
}

void DesktopKeysFile::read()
{
    QFETCH(QByteArray, winIniBytes);
    QFETCH(QString, wallPaper);
    QFETCH(int, x);
    QFETCH(int, y);
    const TemporaryWindowsDir windows;
    writeBytes(windows.filePath(winIni), winIniBytes);
    const DesktopKeys keys = readDesktopKeys();
    QCOMPARE(profileText(keys.wallPaper), wallPaper);
    QCOMPARE(keys.originX, x);
    QCOMPARE(keys.originY, y);
}

void DesktopKeysFile::applySequence()
{
    const TemporaryWindowsDir windows;
    const RecordingProfileWrites writes;
    // An empty set of flags means that no write failed.
    QCOMPARE(writeAppliedOrigin(-12, 37, QStringLiteral("/w/a.bmp")), DesktopKeyWrites());
    // Each coordinate goes to Dorun.ini first and then to WIN.INI, X before Y. The picture's path
    // comes last and goes to Dorun.ini alone, so WIN.INI gains no WallPaper line.
    QCOMPARE(writes.lines(), QStringList({
                                 "Dorun.ini:Kelvo:WallPaperOriginX=-12",
                                 "WIN.INI:Desktop:WallPaperOriginX=-12",
                                 "Dorun.ini:Kelvo:WallPaperOriginY=37",
                                 "WIN.INI:Desktop:WallPaperOriginY=37",
                                 "Dorun.ini:Kelvo:WallPaper=/w/a.bmp",
                             }));
    QCOMPARE(readBytes(windows.filePath(winIni)), QByteArray("[Desktop]\nWallPaperOriginX=-12\nWallPaperOriginY=37\n"));
    QCOMPARE(readBytes(windows.filePath(dorun)),
             QByteArray("[Kelvo]\nWallPaperOriginX=-12\nWallPaperOriginY=37\nWallPaper=/w/a.bmp\n"));
}

void DesktopKeysFile::centreSequence()
{
    const TemporaryWindowsDir windows;
    // An old path is planted to show that centring leaves WallPaper alone: it keeps its line, and
    // the origins are added after it.
    writeBytes(windows.filePath(dorun), "[Kelvo]\nWallPaper=/w/old.bmp\n");
    const RecordingProfileWrites writes;
    QCOMPARE(writeCentredOrigin(0, 0, {}), DesktopKeyWrites());
    // The order of files turns round for Y: Dorun.ini leads for X, WIN.INI for Y.
    QCOMPARE(writes.lines(), QStringList({
                                 "Dorun.ini:Kelvo:WallPaperOriginX=0",
                                 "WIN.INI:Desktop:WallPaperOriginX=0",
                                 "WIN.INI:Desktop:WallPaperOriginY=0",
                                 "Dorun.ini:Kelvo:WallPaperOriginY=0",
                             }));
    QCOMPARE(readBytes(windows.filePath(dorun)),
             QByteArray("[Kelvo]\nWallPaper=/w/old.bmp\nWallPaperOriginX=0\nWallPaperOriginY=0\n"));
}

void DesktopKeysFile::restoreSequence()
{
    const TemporaryWindowsDir windows;
    writeBytes(windows.filePath(winIni), "[Desktop]\nWallPaperOriginX=5\nWallPaperOriginY=6\n");
    // The saved origin, 5 and 6, has to be read before the apply below overwrites it with -12 and
    // 40.
    const DesktopKeys saved = readDesktopKeys();
    (void)writeAppliedOrigin(-12, 40, QString());
    // Recording starts only after the apply, so the list holds nothing but the restore's own
    // writes.
    const RecordingProfileWrites writes;
    QCOMPARE(restoreSavedOrigin(saved.originX, saved.originY), DesktopKeyWrites());
    // Y is put back before X, the reverse of the other two sequences.
    QCOMPARE(writes.lines(), QStringList({
                                 "WIN.INI:Desktop:WallPaperOriginY=6",
                                 "WIN.INI:Desktop:WallPaperOriginX=5",
                             }));
    // X still stands first although Y was written first, because a write to an existing key
    // changes its line in place.
    QCOMPARE(readBytes(windows.filePath(winIni)), QByteArray("[Desktop]\nWallPaperOriginX=5\nWallPaperOriginY=6\n"));
    // Restoring leaves Dorun.ini with the applied origin. Only the start is compared, so the
    // outcome of applying an empty path is left open here.
    QVERIFY(readBytes(windows.filePath(dorun)).startsWith("[Kelvo]\nWallPaperOriginX=-12\nWallPaperOriginY=40\n"));
}

void DesktopKeysFile::failedWritesAreNamed_data()
{
    using W = DesktopKeyWrite;
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("blocked");  // the file that cannot be written
    QTest::addColumn<DesktopKeyWrites>("failed");
    QTest::addColumn<int>("writes");  // every write is made all the same
    // Apply makes five writes, three to Dorun.ini and two to WIN.INI; the flags name just those
    // aimed at the blocked file.
    QTest::newRow("apply, Dorun.ini") << "apply" << dorun
                                      << (W::PrivateOriginX | W::PrivateOriginY | W::PrivateWallPaper) << 5;
    QTest::newRow("apply, WIN.INI") << "apply" << winIni << (W::WinIniOriginX | W::WinIniOriginY) << 5;
    QTest::newRow("centre, Dorun.ini") << "centre" << dorun << (W::PrivateOriginX | W::PrivateOriginY) << 4;
    QTest::newRow("centre, WIN.INI") << "centre" << winIni << (W::WinIniOriginX | W::WinIniOriginY) << 4;
    // Restore never writes to Dorun.ini, so blocking that file makes nothing fail.
    QTest::newRow("restore, Dorun.ini") << "restore" << dorun << DesktopKeyWrites() << 2;
    QTest::newRow("restore, WIN.INI") << "restore" << winIni << (W::WinIniOriginX | W::WinIniOriginY) << 2;
}

void DesktopKeysFile::failedWritesAreNamed()
{
    QFETCH(QString, sequence);
    QFETCH(QString, blocked);
    QFETCH(DesktopKeyWrites, failed);
    QFETCH(int, writes);
    const TemporaryWindowsDir windows;
    QVERIFY(QDir(windows.path()).mkdir(blocked));  // a directory where the file should be
    const RecordingProfileWrites recorded;
    DesktopKeyWrites result;
    if (sequence == QLatin1String("apply"))
        result = writeAppliedOrigin(3, 4, QStringLiteral("/w/a.bmp"));
    else if (sequence == QLatin1String("centre"))
        result = writeCentredOrigin(0, 0, {});
    else
        result = restoreSavedOrigin(3, 4);
    QCOMPARE(result, failed);
    // The count includes failed writes, which shows that a sequence carries on after a failure
    // instead of stopping at the first.
    QCOMPARE(recorded.writes.size(), writes);
    // A write returns 0 exactly when it was aimed at the blocked file, and 1 otherwise.
    for (const ProfileWrite& write : recorded.writes)
        QCOMPARE(write.result, write.fileName == blocked ? 0 : 1);
}

// The message for a failed private write comes before the sequence's next
// write, so the user sees it while WIN.INI still holds the old origin.
void DesktopKeysFile::aFailedCentredWriteIsReportedBeforeTheNext()
{
    const TemporaryWindowsDir windows;
    QVERIFY(QDir(windows.path()).mkdir(dorun));
    const RecordingProfileWrites recorded;
    QStringList reports;
    // The recorder's count is read at the moment of the call, so each report shows how far the
    // sequence had got.
    const auto report = [&](DesktopKeyWrite write) {
        reports.append(QStringLiteral("%1 after %2 writes").arg(int(write)).arg(recorded.writes.size()));
    };
    (void)writeCentredOrigin(0, 0, report);
    // Dorun.ini takes the first and fourth of the four centring writes. Its X failure is therefore
    // reported after 1 write, before WIN.INI is touched, and its Y failure after 4. The two
    // WIN.INI writes between them succeed and report nothing.
    QCOMPARE(reports, QStringList({QStringLiteral("%1 after 1 writes").arg(int(DesktopKeyWrite::PrivateOriginX)),
                                   QStringLiteral("%1 after 4 writes").arg(int(DesktopKeyWrite::PrivateOriginY))}));
}

QTEST_GUILESS_MAIN(DesktopKeysFile)
#include "tst_desktopkeys.moc"
