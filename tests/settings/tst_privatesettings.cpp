// Dorun.ini through a whole run: what start-up loads, what shutdown saves.

#include "mainwindow/mainwindow.h"

#include "settings/privatesettings.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

// Takes a main window through loading and unloading against a Dorun.ini in a throwaway Windows
// directory. A table gives the file before, the settings and menu checks expected after Form_Load,
// and the exact file expected after Form_QueryUnload. A separate test runs two windows in turn to
// show which changes wait for the next start.
const QString dorun = QStringLiteral("Dorun.ini");
// Exactly 80 bytes, a slash and 79 letters: the longest DefDir that survives loading.
const QByteArray dir80 = "/" + QByteArray(79, 'd');

// Builds the file expected when none of the five keys had another place already, in the order they
// are saved. Rows whose file starts with other keys spell out the result instead, because an
// existing key keeps its line and new ones follow at the end.
QByteArray savedFile(const QByteArray& defDir, char use3d, char winIni, char loadFile, char dropCenter)
{
    return "[Kelvo]\nDefDir=" + defDir + "\nUSE3D=" + use3d + "\nWININI=" + winIni + "\nLOADFILE=" + loadFile +
           "\nDROPCENTER=" + dropCenter + "\n";
}

}  // namespace

class PrivateSettings : public QObject {
    Q_OBJECT

private slots:
    void loadAndSave_data();
    void loadAndSave();
    void clearing3dTakesEffectNextRun();
};

void PrivateSettings::loadAndSave_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("defDir");  // "<windir>" stands for the Windows directory
    QTest::addColumn<int>("use3d");
    QTest::addColumn<bool>("use3dChecked");
    QTest::addColumn<bool>("loadFile");
    QTest::addColumn<bool>("dropCenter");
    QTest::addColumn<QByteArray>("after");  // "<windir>" likewise

    QTest::newRow("first run") << QByteArray() << "<windir>" << 0 << false << true << true
                               << savedFile("<windir>", '0', '1', '1', '1');
    // The stored value is 84 characters; the last four are lost on loading, and the cut value is
    // what gets saved.
    QTest::newRow("long DefDir cut to 80")
        << "[Kelvo]\nDefDir=" + dir80 + "tail\n"
        << QString::fromLatin1(dir80) << 0 << false << true << true << savedFile(dir80, '0', '1', '1', '1');
    // An empty value is kept as it is; only a missing key falls back to the Windows directory.
    QTest::newRow("empty DefDir stays empty")
        << QByteArray("[Kelvo]\nDefDir=\n") << "" << 0 << false << true << true << savedFile("", '0', '1', '1', '1');
    // Any nonzero LOADFILE checks the item, and saving writes the check state, so 5 becomes 1.
    QTest::newRow("LOADFILE=5 checked, saved as 1")
        << QByteArray("[Kelvo]\nLOADFILE=5\nDROPCENTER=0\n") << "<windir>" << 0 << false << true << false
        << QByteArray("[Kelvo]\nLOADFILE=1\nDROPCENTER=0\nDefDir=<windir>\nUSE3D=0\nWININI=1\n");
    QTest::newRow("USE3D=1") << QByteArray("[Kelvo]\nUSE3D=1\n") << "<windir>" << 1 << true << true << true
                             << QByteArray("[Kelvo]\nUSE3D=1\nDefDir=<windir>\nWININI=1\nLOADFILE=1\nDROPCENTER=1\n");
    // The 3D item is checked for exactly 1. The loaded value stays 2, but the unchecked item is
    // saved as 0.
    QTest::newRow("USE3D=2 is off, saved as 0")
        << QByteArray("[Kelvo]\nUSE3D=2\n") << "<windir>" << 2 << false << true << true
        << QByteArray("[Kelvo]\nUSE3D=0\nDefDir=<windir>\nWININI=1\nLOADFILE=1\nDROPCENTER=1\n");
    // In 16 bits 65537 would wrap to 1 and switch 3D on; the value is expected to stop at 32767
    // instead, which leaves it off.
    QTest::newRow("USE3D=65537 never wraps to 1")
        << QByteArray("[Kelvo]\nUSE3D=65537\n") << "<windir>" << 32767 << false << true << true
        << QByteArray("[Kelvo]\nUSE3D=0\nDefDir=<windir>\nWININI=1\nLOADFILE=1\nDROPCENTER=1\n");
    QTest::newRow("WININI=0 ignored") << QByteArray("[Kelvo]\nWININI=0\n") << "<windir>" << 0 << false << true << true
                                      << QByteArray(
                                             "[Kelvo]\nWININI=1\nDefDir=<windir>\nUSE3D=0\nLOADFILE=1\nDROPCENTER=1\n");
    QTest::newRow("applied copies left alone")
        << QByteArray("[Kelvo]\nWallPaperOriginX=-12\nWallPaperOriginY=37\nWallPaper=/a.bmp\n") << "<windir>" << 0
        << false << true << true
        << QByteArray("[Kelvo]\nWallPaperOriginX=-12\nWallPaperOriginY=37\nWallPaper=/a.bmp\nDefDir=<windir>\n"
                      "USE3D=0\nWININI=1\nLOADFILE=1\nDROPCENTER=1\n");
}

void PrivateSettings::loadAndSave()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, defDir);
    QFETCH(int, use3d);
    QFETCH(bool, use3dChecked);
    QFETCH(bool, loadFile);
    QFETCH(bool, dropCenter);
    QFETCH(QByteArray, after);
    const TemporaryWindowsDir windows;
    // An empty "before" means no file at all, as on a first run, not a file without content.
    if (!before.isEmpty())
        writeBytes(windows.filePath(dorun), before);

    MainWindow w;
    w.Form_Load();
    // The directory's path is known only once the test runs, so the placeholder is filled in here
    // and again for the saved bytes.
    QCOMPARE(DefDir, QString(defDir).replace(QStringLiteral("<windir>"), windows.path()));
    QCOMPARE(int(USE3D), use3d);
    QCOMPARE(w.mnuEditItem(6).isChecked(), use3dChecked);
    QCOMPARE(w.mnuIconItem(0).isChecked(), true);
    QCOMPARE(w.mnuIconItem(1).isChecked(), loadFile);
    QCOMPARE(w.mnuIconItem(2).isChecked(), dropCenter);

    w.Form_QueryUnload();
    QCOMPARE(readBytes(windows.filePath(dorun)), after.replace("<windir>", windows.path().toUtf8()));
}

// Clearing the 3D item changes what is saved but not USE3D itself, which stays 1 until the next
// load reads the 0.
void PrivateSettings::clearing3dTakesEffectNextRun()
{
    const TemporaryWindowsDir windows;
    writeBytes(windows.filePath(dorun), "[Kelvo]\nUSE3D=1\n");
    MainWindow w;
    w.Form_Load();
    w.mnuEditItem(6).setChecked(false);
    w.mnuIconItem(0).setChecked(false);
    w.Form_QueryUnload();
    QCOMPARE(int(USE3D), 1);
    const QByteArray saved = readBytes(windows.filePath(dorun));
    // The leading newline ties the match to a whole line, so the text cannot be the tail of a
    // longer key.
    QVERIFY(saved.contains("\nUSE3D=0\n"));
    QVERIFY(saved.contains("\nWININI=0\n"));

    // A second window in the same process plays the next run: its Form_Load reads the file afresh
    // and replaces the USE3D left by the first.
    MainWindow next;
    next.Form_Load();
    QCOMPARE(int(USE3D), 0);
    QVERIFY(!next.mnuEditItem(6).isChecked());
    QVERIFY2(next.mnuIconItem(0).isChecked(), "reflect in Win.ini is on at every start");
}

QTEST_MAIN(PrivateSettings)
#include "tst_privatesettings.moc"
