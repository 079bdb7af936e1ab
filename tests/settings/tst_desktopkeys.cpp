// WIN.INI's wallpaper keys: reading them, and the three write sequences in
// their exact orders.

#include "forms/application.h"
#include "forms/messagebox.h"
#include "mainwindow/mainwindowstate.h"
#include "settings/desktopkeys.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTest>

namespace {

// Runs the four functions that read, apply, centre and restore the wallpaper keys, each against a
// throwaway Windows directory and a fresh MainWindowState. The write tests look at the result from
// two sides: a recorder gives the order in which keys were written, and the bytes of WIN.INI and
// Dorun.ini give what was left on disk. A recorder is made just before the call under test, so
// preparing writes stay out of its list.
const QString winIni = QStringLiteral("WIN.INI");
const QString dorun = QStringLiteral("Dorun.ini");

}  // namespace

class DesktopKeys : public QObject {
    Q_OBJECT

private slots:
    // The failure test expects this title on the message boxes, so it has to be set before any
    // test runs.
    void initTestCase() { App().setTitle(QStringLiteral("Kelvo Ver2.3")); }
    void read_data();
    void read();
    void applySequence();
    void centreSequence();
    void centreSequenceReportsFailedPrivateWrites();
    void restoreSequence();
};

// A row gives the WIN.INI text, the wallpaper path held before the read, and the path and origins
// expected after it. Missing keys read as 0 for an origin but leave an earlier path alone.
void DesktopKeys::read_data()
{
    QTest::addColumn<QByteArray>("winIniBytes");
    QTest::addColumn<QString>("earlierFile");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // The path is 300 characters long, a slash and 299 letters, so the expected left(254) is the
    // slash and 253 letters.
    const QString longPath = QStringLiteral("/") + QString(299, QLatin1Char('p'));
    QTest::newRow("no keys") << QByteArray("[Desktop]\n") << QString() << QString() << 0 << 0;
    // The section is spelt in lower case here and must still be found.
    QTest::newRow("all keys") << QByteArray(
                                     "[desktop]\nWallPaper=/w/a.bmp\nWallPaperOriginX=37\nWallPaperOriginY=1500\n")
                              << QString() << "/w/a.bmp" << 37 << 1500;
    QTest::newRow("negative origins") << QByteArray("[Desktop]\nWallPaperOriginX=-12\nWallPaperOriginY=-1\n")
                                      << QString() << QString() << -12 << -1;
    QTest::newRow("no WallPaper keeps earlier file") << QByteArray("[Desktop]\nWallPaperOriginX=1\n") << "/old.bmp"
                                                     << "/old.bmp" << 1 << 0;
    QTest::newRow("empty WallPaper keeps earlier file") << QByteArray("[Desktop]\nWallPaper=\n") << "/old.bmp"
                                                        << "/old.bmp" << 0 << 0;
    QTest::newRow("long path cut to 254") << "[Desktop]\nWallPaper=" + longPath.toUtf8() + "\n"
                                          << QString() << longPath.left(254) << 0 << 0;
    // Leading digits count and the rest is dropped, so "40two" reads as 40, while "x" has no
    // digits and reads as 0.
    QTest::newRow("not a plain number") << QByteArray("[Desktop]\nWallPaperOriginX=40two\nWallPaperOriginY=x\n")
                                        << QString() << QString() << 40 << 0;
}

void DesktopKeys::read()
{
    QFETCH(QByteArray, winIniBytes);
    QFETCH(QString, earlierFile);
    QFETCH(QString, file);
    QFETCH(int, x);
    QFETCH(int, y);
    const TemporaryWindowsDir windows;
    writeBytes(windows.filePath(winIni), winIniBytes);
    MainWindowState w;
    w.WallPaperFile = earlierFile;
    // 999 appears in no row, so a read that skipped either X field would show up, even where the
    // expected value is 0.
    w.OriginX = w.SavedOriginX = 999;
    ReadDesktopKeys(w);
    QCOMPARE(w.WallPaperFile, file);
    QCOMPARE(w.OriginX, x);
    QCOMPARE(w.OriginY, y);
    QCOMPARE(w.SavedOriginX, x);
    QCOMPARE(w.SavedOriginY, y);
}

// Each origin goes to Dorun.ini first and then to WIN.INI, X before Y. The path comes last and
// goes to Dorun.ini only, which is why the WIN.INI bytes below hold no WallPaper line.
void DesktopKeys::applySequence()
{
    const TemporaryWindowsDir windows;
    MainWindowState w;
    w.OriginX = -12;
    w.OriginY = 37;
    w.WallPaperFile = QStringLiteral("/w/a.bmp");
    const RecordingProfileWrites writes;
    WriteAppliedOrigin(w);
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

// The Y pair is written in the opposite file order to the X pair, WIN.INI first. The path is not
// written at all: Dorun.ini keeps /w/old.bmp although the state holds /w/a.bmp.
void DesktopKeys::centreSequence()
{
    const TemporaryWindowsDir windows;
    writeBytes(windows.filePath(dorun), "[Kelvo]\nWallPaper=/w/old.bmp\n");
    MainWindowState w;
    w.WallPaperFile = QStringLiteral("/w/a.bmp");
    const RecordingProfileWrites writes;
    const RecordingMessageBoxes boxes;
    WriteCentredOrigin(w);
    QCOMPARE(writes.lines(), QStringList({
                                 "Dorun.ini:Kelvo:WallPaperOriginX=0",
                                 "WIN.INI:Desktop:WallPaperOriginX=0",
                                 "WIN.INI:Desktop:WallPaperOriginY=0",
                                 "Dorun.ini:Kelvo:WallPaperOriginY=0",
                             }));
    QVERIFY(boxes.shown.isEmpty());
    QCOMPARE(readBytes(windows.filePath(dorun)),
             QByteArray("[Kelvo]\nWallPaper=/w/old.bmp\nWallPaperOriginX=0\nWallPaperOriginY=0\n"));
}

void DesktopKeys::centreSequenceReportsFailedPrivateWrites()
{
    const TemporaryWindowsDir windows;
    // A directory in the file's place makes the write fail even for root, which file permissions
    // would not.
    QVERIFY(QDir(windows.path()).mkdir(dorun));  // a Dorun.ini that cannot be written
    MainWindowState w;
    const RecordingMessageBoxes boxes;
    WriteCentredOrigin(w);
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown[0].text, QStringLiteral("OriginX Wright Err"));
    QCOMPARE(boxes.shown[1].text, QStringLiteral("OriginY Write Err"));
    for (const MessageBoxRecord& box : boxes.shown) {
        QCOMPARE(box.style, MB_OK);
        QCOMPARE(box.title, QStringLiteral("Kelvo Ver2.3"));
    }
    // The failed private writes do not stop the sequence: both origins still reach WIN.INI.
    QCOMPARE(readBytes(windows.filePath(winIni)), QByteArray("[Desktop]\nWallPaperOriginX=0\nWallPaperOriginY=0\n"));
}

// Restoring writes the values remembered by the last read, Y before X, and touches WIN.INI only.
// Dorun.ini therefore keeps the applied -12 and 40 while WIN.INI goes back to 5 and 6.
void DesktopKeys::restoreSequence()
{
    const TemporaryWindowsDir windows;
    writeBytes(windows.filePath(winIni), "[Desktop]\nWallPaperOriginX=5\nWallPaperOriginY=6\n");
    MainWindowState w;
    ReadDesktopKeys(w);
    // Only the current origins change here; the saved pair stays at the 5 and 6 just read.
    w.OriginX = -12;
    w.OriginY = 40;
    WriteAppliedOrigin(w);
    const RecordingProfileWrites writes;
    RestoreSavedOrigin(w);
    QCOMPARE(writes.lines(), QStringList({
                                 "WIN.INI:Desktop:WallPaperOriginY=6",
                                 "WIN.INI:Desktop:WallPaperOriginX=5",
                             }));
    QCOMPARE(readBytes(windows.filePath(winIni)), QByteArray("[Desktop]\nWallPaperOriginX=5\nWallPaperOriginY=6\n"));
    // Only the start is compared, as applying also writes the WallPaper key after the origins.
    QVERIFY(readBytes(windows.filePath(dorun)).startsWith("[Kelvo]\nWallPaperOriginX=-12\nWallPaperOriginY=40\n"));
}

QTEST_MAIN(DesktopKeys)
#include "tst_desktopkeys.moc"
