// The steps of start-up that exist so far.

#include "mainwindow/mainwindowstate.h"
#include "mainwindow/startup.h"
#include "services/windowsdir.h"
#include "support/testsupport.h"

#include <QTest>

class Startup : public QObject {
    Q_OBJECT

private slots:
    void helpFileName_data();
    void helpFileName();
    void loadFillsTheState();
};

void Startup::helpFileName_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("expected");
    QTest::newRow("program directory") << "/opt/kelvo"
                                       << "/opt/kelvo/KELVO.HLP";
    QTest::newRow("root directory, no doubled separator") << "/"
                                                          << "/KELVO.HLP";
}

void Startup::helpFileName()
{
    QFETCH(QString, dir);
    QFETCH(QString, expected);
    QCOMPARE(HelpFileName(dir), expected);
}

void Startup::loadFillsTheState()
{
    const TemporaryWindowsDir windows;
    writeBytes(windows.filePath(QStringLiteral("WIN.INI")),
               "[Desktop]\r\nWallPaper=/w/a.bmp\r\nWallPaperOriginX=-3\r\nWallPaperOriginY=8\r\n");
    MainWindowState w;
    QCOMPARE(w.UpdateWinIni, 0);
    LoadMainWindow(w);
    QCOMPARE(WindowsDir, windows.path());
    QCOMPARE(w.WallPaperFile, QStringLiteral("/w/a.bmp"));
    QCOMPARE(w.SavedOriginX, -3);
    QCOMPARE(w.SavedOriginY, 8);
    QCOMPARE(w.UpdateWinIni, 1);
    QVERIFY2(w.mnuEditItem(4).isChecked() && w.mnuIconItem(0).isChecked(), "reflect in Win.ini starts on");
}

QTEST_GUILESS_MAIN(Startup)
#include "tst_startup.moc"
