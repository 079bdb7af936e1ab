// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Dorun.ini as plain values: what start-up reads, what shutdown writes, and
// the file's bytes after a whole read-and-write round. No window is needed.

#include "core/privatesettings.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString dorun = QStringLiteral("Dorun.ini");
const QByteArray dir80 = "/" + QByteArray(79, 'd');

QByteArray savedFile(const QByteArray& defDir, char use3d, char winIni, char loadFile, char dropCenter)
{
    return "[Kelvo]\nDefDir=" + defDir + "\nUSE3D=" + use3d + "\nWININI=" + winIni + "\nLOADFILE=" + loadFile +
           "\nDROPCENTER=" + dropCenter + "\n";
}

}  // namespace

class PrivateSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void readAndWrite_data();
    void readAndWrite();
    void writesEveryKeyInOrder();
    void reflectInWinIniIsOnAtEveryStart();
    void directoryNameAddsNoLine_data();
    void directoryNameAddsNoLine();
};

void PrivateSettingsFile::readAndWrite_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("defDir");  // "<windir>" stands for the Windows directory
    QTest::addColumn<int>("use3d");
    QTest::addColumn<bool>("dontLoadOnIcon");
    QTest::addColumn<bool>("centreOnIcon");
    QTest::addColumn<QByteArray>("after");  // "<windir>" likewise

    QTest::newRow("first run") << QByteArray() << "<windir>" << 0 << true << true
                               << savedFile("<windir>", '0', '1', '1', '1');
    QTest::newRow("long DefDir cut to 80")
        << "[Kelvo]\nDefDir=" + dir80 + "tail\n"
        << QString::fromLatin1(dir80) << 0 << true << true << savedFile(dir80, '0', '1', '1', '1');
    QTest::newRow("empty DefDir stays empty")
        << QByteArray("[Kelvo]\nDefDir=\n") << "" << 0 << true << true << savedFile("", '0', '1', '1', '1');
    QTest::newRow("LOADFILE=5 on, saved as 1")
        << QByteArray("[Kelvo]\nLOADFILE=5\nDROPCENTER=0\n") << "<windir>" << 0 << true << false
        << QByteArray("[Kelvo]\nLOADFILE=1\nDROPCENTER=0\nDefDir=<windir>\nUSE3D=0\nWININI=1\n");
    QTest::newRow("LOADFILE=0 off, DROPCENTER stays on")
        << QByteArray("[Kelvo]\nLOADFILE=0\n") << "<windir>" << 0 << false << true
        << QByteArray("[Kelvo]\nLOADFILE=0\nDefDir=<windir>\nUSE3D=0\nWININI=1\nDROPCENTER=1\n");
    QTest::newRow("USE3D=1") << QByteArray("[Kelvo]\nUSE3D=1\n") << "<windir>" << 1 << true << true
                             << QByteArray("[Kelvo]\nUSE3D=1\nDefDir=<windir>\nWININI=1\nLOADFILE=1\nDROPCENTER=1\n");
    QTest::newRow("USE3D=2 is off, saved as 0")
        << QByteArray("[Kelvo]\nUSE3D=2\n") << "<windir>" << 2 << true << true
        << QByteArray("[Kelvo]\nUSE3D=0\nDefDir=<windir>\nWININI=1\nLOADFILE=1\nDROPCENTER=1\n");
    QTest::newRow("USE3D=65537 never wraps to 1")
        << QByteArray("[Kelvo]\nUSE3D=65537\n") << "<windir>" << 32767 << true << true
        << QByteArray("[Kelvo]\nUSE3D=0\nDefDir=<windir>\nWININI=1\nLOADFILE=1\nDROPCENTER=1\n");
    QTest::newRow("USE3D=-70000 saturates too")
        << QByteArray("[Kelvo]\nUSE3D=-70000\n") << "<windir>" << -32768 << true << true
        << QByteArray("[Kelvo]\nUSE3D=0\nDefDir=<windir>\nWININI=1\nLOADFILE=1\nDROPCENTER=1\n");
    QTest::newRow("WININI=0 ignored") << QByteArray("[Kelvo]\nWININI=0\n") << "<windir>" << 0 << true << true
                                      << QByteArray(
                                             "[Kelvo]\nWININI=1\nDefDir=<windir>\nUSE3D=0\nLOADFILE=1\nDROPCENTER=1\n");
    QTest::newRow("applied copies left alone")
        << QByteArray("[Kelvo]\nWallPaperOriginX=-12\nWallPaperOriginY=37\nWallPaper=/a.bmp\n") << "<windir>" << 0
        << true << true
        << QByteArray("[Kelvo]\nWallPaperOriginX=-12\nWallPaperOriginY=37\nWallPaper=/a.bmp\nDefDir=<windir>\n"
                      "USE3D=0\nWININI=1\nLOADFILE=1\nDROPCENTER=1\n");
}

// What is read is written back as it was, except for values the program
// never keeps: a USE3D other than 0 or 1 goes back as 0, a flag other than 0
// as 1.
void PrivateSettingsFile::readAndWrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, defDir);
    QFETCH(int, use3d);
    QFETCH(bool, dontLoadOnIcon);
    QFETCH(bool, centreOnIcon);
    QFETCH(QByteArray, after);
    const TemporaryWindowsDir windows;
    if (!before.isEmpty())
        writeBytes(windows.filePath(dorun), before);

    const PrivateSettings settings = readPrivateSettings(windows.path());
    QCOMPARE(settings.defDir, QString(defDir).replace(QStringLiteral("<windir>"), windows.path()));
    QCOMPARE(int(settings.use3d), use3d);
    QCOMPARE(settings.reflectInWinIni, true);
    QCOMPARE(settings.dontLoadOnIcon, dontLoadOnIcon);
    QCOMPARE(settings.centreOnIcon, centreOnIcon);

    writePrivateSettings(settings);
    QCOMPARE(readBytes(windows.filePath(dorun)), after.replace("<windir>", windows.path().toUtf8()));
}

// Shutdown's five writes in their fixed order, each flag as 1 or 0, DefDir
// as far as its first NUL.
void PrivateSettingsFile::writesEveryKeyInOrder()
{
    const TemporaryWindowsDir windows;
    PrivateSettings settings;
    settings.defDir = QStringLiteral("/pictures") + QChar(0) + QStringLiteral("old tail");
    settings.use3d = 1;
    settings.reflectInWinIni = false;
    settings.dontLoadOnIcon = false;
    settings.centreOnIcon = false;
    const RecordingProfileWrites writes;
    writePrivateSettings(settings);
    QCOMPARE(writes.lines(), QStringList({
                                 "Dorun.ini:Kelvo:DefDir=/pictures",
                                 "Dorun.ini:Kelvo:USE3D=1",
                                 "Dorun.ini:Kelvo:WININI=0",
                                 "Dorun.ini:Kelvo:LOADFILE=0",
                                 "Dorun.ini:Kelvo:DROPCENTER=0",
                             }));
}

// A run that ends with WIN.INI not to keep the applied origin saves that,
// and the next run starts with it on all the same; the 3D option saved off
// is off when read back.
void PrivateSettingsFile::reflectInWinIniIsOnAtEveryStart()
{
    const TemporaryWindowsDir windows;
    writeBytes(windows.filePath(dorun), "[Kelvo]\nUSE3D=1\n");
    PrivateSettings settings = readPrivateSettings(windows.path());
    QCOMPARE(int(settings.use3d), 1);
    settings.use3d = 0;
    settings.reflectInWinIni = false;
    writePrivateSettings(settings);
    const QByteArray saved = readBytes(windows.filePath(dorun));
    QVERIFY(saved.contains("\nUSE3D=0\n"));
    QVERIFY(saved.contains("\nWININI=0\n"));

    const PrivateSettings next = readPrivateSettings(windows.path());
    QCOMPARE(int(next.use3d), 0);
    QVERIFY2(next.reflectInWinIni, "reflect in Win.ini is on at every start");
}

void PrivateSettingsFile::directoryNameAddsNoLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("defDirLine");  // "<windir>" for the Windows directory; empty when refused
    QTest::newRow("a command after ';'") << QStringLiteral("w;echo injected") << QByteArray("DefDir=<windir>");
    QTest::newRow("a line feed") << QStringLiteral("w\necho injected") << QByteArray();
    QTest::newRow("a carriage return") << QStringLiteral("w\recho injected") << QByteArray();
}

// The Windows directory's name becomes DefDir on the first run: whatever it
// holds, Dorun.ini gets no line but the five keys (a name with a line break
// is not written at all).
void PrivateSettingsFile::directoryNameAddsNoLine()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, defDirLine);
    QTemporaryDir base;
    const QString windowsDir = base.filePath(name);
    QVERIFY(QDir().mkdir(windowsDir));
    qputenv("KELVO_WINDIR", QFile::encodeName(windowsDir));
    writePrivateSettings(readPrivateSettings(windowsDir));
    qunsetenv("KELVO_WINDIR");

    QList<QByteArray> expected{"[Kelvo]", "USE3D=0", "WININI=1", "LOADFILE=1", "DROPCENTER=1"};
    if (!defDirLine.isEmpty())
        expected.insert(1, defDirLine.replace("<windir>", QFile::encodeName(windowsDir)));
    QCOMPARE(readBytes(QDir(windowsDir).filePath(dorun)).split('\n'), expected + QList<QByteArray>{""});
}

QTEST_GUILESS_MAIN(PrivateSettingsFile)
#include "tst_privatesettings.moc"
