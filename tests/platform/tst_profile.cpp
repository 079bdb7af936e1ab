// The profile functions against a table of files: what a read gives, what a
// write leaves in the file, byte for byte.

#include "platform/profile.h"
#include "support/testsupport.h"

#include <QFileInfo>
#include <QTest>

#include <climits>

namespace {

const QString iniName = QStringLiteral("TEST.INI");
const QByteArray noFile = QByteArrayLiteral("<no file>");

enum Call { String, Int, Write };

// ソ 83 5C, 表 95 5C, 能 94 5C, 示 8E A6, 力 97 CD, デ 83 66, ‐ 81 5D, タ 83 5E, 名 96 BC
const QByteArray cp932File = QByteArrayLiteral("[\x83\x66\x81\x5d\x83\x5e]\r\n"  // [デ‐タ]
                                               "\x83\x5c=x\r\n"                  // ソ=x
                                               "path=C:\\\x95\x5c\x8e\xa6\\\x94\x5c\x97\xcd\r\n"
                                               "[Desktop]\r\n"
                                               "WallPaper=a.bmp\r\n");

}  // namespace

class ProfileTable : public QObject {
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void winIniIsFoundWhateverItsCase();
    void binaryGarbageKeepsEveryByte();
    void longLineAndNulBytes();
};

void ProfileTable::table_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("arg");  // default for reads, value for writes
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");  // count copied, integer read or write result
    QTest::addColumn<QByteArray>("after");

    const auto read = [](const char* name, const QByteArray& before, const char* section, const char* key,
                         const QString& text, int size = 255) {
        QTest::newRow(name) << before << int(String) << QString::fromUtf8(section) << QString::fromUtf8(key)
                            << QStringLiteral("DEF") << size << text << int(text.size()) << before;
    };
    const auto readInt = [](const char* name, const QByteArray& before, const char* key, int expected) {
        QTest::newRow(name) << before << int(Int) << QStringLiteral("d") << QString::fromUtf8(key)
                            << QStringLiteral("99") << 0 << QString() << expected << before;
    };
    const auto write = [](const char* name, const QByteArray& before, const char* section, const char* key,
                          const QString& value, const QByteArray& after, int result = 1) {
        QTest::newRow(name) << before << int(Write) << QString::fromUtf8(section) << QString::fromUtf8(key) << value
                            << 0 << QString() << result << after;
    };
    const QString def = QStringLiteral("DEF");

    // Strings.
    read("value", "[Desktop]\nWallPaper=c.bmp\n", "Desktop", "WallPaper", QStringLiteral("c.bmp"));
    read("empty value is not absent", "[d]\nk=\n", "d", "k", QString());
    read("absent key", "[d]\nj=1\n", "d", "k", def);
    read("absent section", "[e]\nk=1\n", "d", "k", def);
    read("no file", noFile, "d", "k", def);
    read("whole key names only", "[d]\nWallPaperOriginX=5\n", "d", "WallPaper", def);
    read("whole section names only", "[Desktop2]\nk=1\n", "Desktop", "k", def);
    read("ASCII case folded", "[DESKTOP]\nwallpaper=x\n", "Desktop", "WallPaper", QStringLiteral("x"));
    read("requested names trimmed", "[d]\nk=x\n", " d\t", " k ", QStringLiteral("x"));
    read("header and key blanks trimmed", "  [ d ]  ;c\n\t k \t=  a b  \t\n", "d", "k", QStringLiteral("a b"));
    read("first section wins", "[d]\nk=1\n[D]\nk=2\n", "d", "k", QStringLiteral("1"));
    read("later duplicate section unseen", "[d]\na=1\n[d]\nk=2\n", "d", "k", def);
    read("first key wins", "[d]\nk=1\nK=2\n", "d", "k", QStringLiteral("1"));
    read("section ends at next header", "[d]\n[e]\nk=1\n", "d", "k", def);
    read("keys before any section", "k=1\n[d]\n", "d", "k", def);
    read("comment line", "[d]\n;k=1\n  ; k=2\nk=3\n", "d", "k", QStringLiteral("3"));
    read("semicolon inside value", "[d]\nk=a ;b\n", "d", "k", QStringLiteral("a ;b"));
    read("split at first equals", "[d]\nk=a=b\n", "d", "k", QStringLiteral("a=b"));
    read("line without equals", "[d]\nk\n", "d", "k", def);
    read("double quotes removed", "[d]\nk= \"a b\" \n", "d", "k", QStringLiteral("a b"));
    read("single quotes removed", "[d]\nk='x'\n", "d", "k", QStringLiteral("x"));
    read("unbalanced quote kept", "[d]\nk=\"abc\n", "d", "k", QStringLiteral("\"abc"));
    read("mixed quotes kept", "[d]\nk=\"abc'\n", "d", "k", QStringLiteral("\"abc'"));
    read("lone quote kept", "[d]\nk=\"\n", "d", "k", QStringLiteral("\""));
    read("cut to size - 1", "[d]\nk=abcdef\n", "d", "k", QStringLiteral("abc"), 4);
    read("default cut too", "[d]\n", "d", "k", QStringLiteral("DE"), 3);
    read("size 1 copies nothing", "[d]\nk=abc\n", "d", "k", QString(), 1);
    read("CRLF", "[d]\r\nk=v\r\n", "d", "k", QStringLiteral("v"));
    read("CR only", "[d]\rj=1\rk=v\r", "d", "k", QStringLiteral("v"));
    read("UTF-8 byte-order mark", "\xEF\xBB\xBF[d]\nk=v\n", "d", "k", QStringLiteral("v"));
    read("no final newline", "[d]\nk=v", "d", "k", QStringLiteral("v"));
    read("Japanese compared as it stands", "[d]\n\xef\xbc\xa1=1\n", "d", "\xef\xbd\x81", def);  // Ａ vs ａ
    read("only ASCII folds", "[d]\n\xc3\x89=1\n", "d", "\xc3\xa9", def);                        // É vs é
    read("UTF-8 Japanese", "[\xe5\xa3\x81\xe7\xb4\x99]\n\xe5\x90\x8d=\xe5\x80\xa4\n", "\xe5\xa3\x81\xe7\xb4\x99",
         "\xe5\x90\x8d", QStringLiteral("値"));
    read("CP932 bracket second byte", cp932File, "デ‐タ", "ソ", QStringLiteral("x"));
    read("CP932 backslash second bytes", cp932File, "デ‐タ", "path", QStringLiteral("C:\\表示\\能力"));

    // Integers: the raw value, quotes and all.
    readInt("number", "[d]\nk=37\n", "k", 37);
    readInt("negative", "[d]\nk=-12\n", "k", -12);
    readInt("digits up to a non-digit", "[d]\nk=40two\n", "k", 40);
    readInt("trimmed", "[d]\nk=  7  \n", "k", 7);
    readInt("empty gives 0", "[d]\nk=\n", "k", 0);
    readInt("text gives 0", "[d]\nk=abc\n", "k", 0);
    readInt("quotes not removed", "[d]\nk=\"5\"\n", "k", 0);
    readInt("plus sign is no digit", "[d]\nk=+5\n", "k", 0);
    readInt("lone minus", "[d]\nk=-\n", "k", 0);
    readInt("absent gives default", "[d]\nj=1\n", "k", 99);
    readInt("no file gives default", noFile, "k", 99);
    readInt("saturates high", "[d]\nk=99999999999999999999\n", "k", INT_MAX);
    readInt("saturates low", "[d]\nk=-99999999999\n", "k", INT_MIN);

    // Writes.
    write("replace", "[d]\nk=1\n", "d", "k", QStringLiteral("2"), "[d]\nk=2\n");
    write("key spelling and spacing kept", "[D]\n  KEY = 1  \n", "d", "key", QStringLiteral("2"), "[D]\n  KEY = 2\n");
    write("same value leaves file", "[d]\nk= 1  \r\nx", "d", "k", QStringLiteral("1"), "[d]\nk= 1  \r\nx");
    write("trailing blanks dropped", "[d]\nk=1\n", "d", "k", QStringLiteral("v \t "), "[d]\nk=v\n");
    write("no quotes added", "[d]\n", "d", "k", QStringLiteral("a b;c"), "[d]\nk=a b;c\n");
    write("whole names on write", "[d]\nWallPaperOriginX=5\n", "d", "WallPaper", QStringLiteral("a"),
          "[d]\nWallPaperOriginX=5\nWallPaper=a\n");
    write("first duplicate changed", "[d]\nk=1\nk=2\n[d]\nk=3\n", "d", "k", QStringLiteral("9"),
          "[d]\nk=9\nk=2\n[d]\nk=3\n");
    write("comment never matched", "[d]\n;k=1\n", "d", "k", QStringLiteral("2"), "[d]\nk=2\n;k=1\n");
    write("new key before trailing blanks", "[d]\na=1\n\n\n[e]\nb=2\n", "d", "k", QStringLiteral("v"),
          "[d]\na=1\nk=v\n\n\n[e]\nb=2\n");
    write("new key right after last key", "[d]\na=1\n;note\n\n[e]\n", "d", "k", QStringLiteral("v"),
          "[d]\na=1\nk=v\n;note\n\n[e]\n");
    write("new key in empty section", "[d]\n\n[e]\n", "d", "k", QStringLiteral("v"), "[d]\nk=v\n\n[e]\n");
    write("header at end of file", "[d]", "d", "k", QStringLiteral("v"), "[d]\nk=v\n");
    write("last key unterminated", "[d]\na=1", "d", "k", QStringLiteral("v"), "[d]\na=1\nk=v\n");
    write("new section after blank line", "[e]\nb=2\n", "d", "k", QStringLiteral("v"), "[e]\nb=2\n\n[d]\nk=v\n");
    write("new section, last line ended first", "[e]\nb=2", "d", "k", QStringLiteral("v"), "[e]\nb=2\n\n[d]\nk=v\n");
    write("new section, blank line already there", "[e]\nb=2\n\n", "d", "k", QStringLiteral("v"),
          "[e]\nb=2\n\n[d]\nk=v\n");
    write("keys before any section", "k=1\n", "d", "k", QStringLiteral("2"), "k=1\n\n[d]\nk=2\n");
    write("empty file", "", "Desktop", "k", QStringLiteral("v"), "[Desktop]\nk=v\n");
    write("no file", noFile, "Desktop", "k", QStringLiteral("v"), "[Desktop]\nk=v\n");
    write("requested names trimmed", "[d]\nk=1\n", " d ", "\tk ", QStringLiteral("2"), "[d]\nk=2\n");
    write("CRLF kept for new lines", "[e]\r\nb=2\r\n", "d", "k", QStringLiteral("v"),
          "[e]\r\nb=2\r\n\r\n[d]\r\nk=v\r\n");
    write("CR only kept for new lines", "[d]\ra=1\r", "d", "k", QStringLiteral("v"), "[d]\ra=1\rk=v\r");
    write("CP932 file stays CP932", cp932File, "デ‐タ", "ソ", QStringLiteral("表"),
          QByteArray(cp932File).replace("\x83\x5c=x", "\x83\x5c=\x95\x5c"));
    write("CP932 new key", cp932File, "Desktop", "WallPaperOriginX", QStringLiteral("-12"),
          cp932File + "WallPaperOriginX=-12\r\n");
    write("CP932 cannot hold value", cp932File, "Desktop", "WallPaper", QStringLiteral("😀.bmp"), cp932File, 0);
    write("byte-order mark kept", "\xEF\xBB\xBF[d]\r\nk=1\r\n", "d", "k", QStringLiteral("2"),
          "\xEF\xBB\xBF[d]\r\nk=2\r\n");
    write("UTF-8 file stays UTF-8", "[d]\nk=\xe5\x80\xa4\n", "d", "\xe5\x90\x8d", QStringLiteral("値"),
          "[d]\nk=\xe5\x80\xa4\n\xe5\x90\x8d=\xe5\x80\xa4\n");
    write("line break in value refused", "[d]\nk=1\n", "d", "k", QStringLiteral("a\n[x]\nk=2"), "[d]\nk=1\n", 0);
    write("equals in key refused", "[d]\n", "d", "a=b", QStringLiteral("1"), "[d]\n", 0);
    write("empty key refused", "[d]\n", "d", " ", QStringLiteral("1"), "[d]\n", 0);
    write("bracket in section refused", "[d]\n", "d]x", "k", QStringLiteral("1"), "[d]\n", 0);
}

void ProfileTable::table()
{
    QFETCH(QByteArray, before);
    QFETCH(int, call);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, arg);
    QFETCH(int, size);
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QByteArray, after);

    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    if (before != noFile)
        writeBytes(path, before);

    QString buffer = QStringLiteral("junk");
    switch (Call(call)) {
    case String:
        QCOMPARE(GetPrivateProfileString(section, key, arg, buffer, size, iniName), number);
        QCOMPARE(buffer, text);
        break;
    case Int:
        QCOMPARE(GetPrivateProfileInt(section, key, arg.toInt(), iniName), number);
        break;
    case Write:
        QCOMPARE(WritePrivateProfileString(section, key, arg, iniName), number);
        break;
    }
    if (after == noFile)
        QVERIFY(!QFileInfo::exists(path));
    else
        QCOMPARE(readBytes(path), after);
}

void ProfileTable::winIniIsFoundWhateverItsCase()
{
    const TemporaryWindowsDir windows;
    writeBytes(windows.filePath(QStringLiteral("win.ini")), "[Desktop]\nWallPaper=a.bmp\n");
    QString buffer;
    QCOMPARE(GetProfileString(QStringLiteral("Desktop"), QStringLiteral("WallPaper"), QString(), buffer, 255), 5);
    QCOMPARE(WriteProfileString(QStringLiteral("Desktop"), QStringLiteral("WallPaperOriginX"), QStringLiteral("3")), 1);
    QCOMPARE(readBytes(windows.filePath(QStringLiteral("win.ini"))),
             QByteArray("[Desktop]\nWallPaper=a.bmp\nWallPaperOriginX=3\n"));
    QVERIFY(!QFileInfo::exists(windows.filePath(QStringLiteral("WIN.INI"))));
}

void ProfileTable::binaryGarbageKeepsEveryByte()
{
    const TemporaryWindowsDir windows;
    QByteArray garbage;
    quint32 seed = 12345;
    for (int i = 0; i < 64 * 1024; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage.append(char(seed >> 24));
    }
    const QString path = windows.filePath(iniName);
    writeBytes(path, garbage);

    QString buffer;
    QCOMPARE(GetPrivateProfileString(QStringLiteral("Kelvo"), QStringLiteral("DefDir"), QStringLiteral("DEF"), buffer,
                                     81, iniName),
             3);
    QCOMPARE(GetPrivateProfileInt(QStringLiteral("Kelvo"), QStringLiteral("USE3D"), 7, iniName), 7);
    QCOMPARE(WritePrivateProfileString(QStringLiteral("Kelvo"), QStringLiteral("USE3D"), QStringLiteral("1"), iniName),
             1);
    const QByteArray written = readBytes(path);
    QVERIFY(written.startsWith(garbage));
    QVERIFY(written.endsWith("[Kelvo]\nUSE3D=1\n") || written.endsWith("[Kelvo]\r\nUSE3D=1\r\n") ||
            written.endsWith("[Kelvo]\rUSE3D=1\r"));
    QCOMPARE(GetPrivateProfileInt(QStringLiteral("Kelvo"), QStringLiteral("USE3D"), 7, iniName), 1);
}

void ProfileTable::longLineAndNulBytes()
{
    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    const QByteArray longLine = "x=" + QByteArray(1024 * 1024, 'a') + "\n";
    const QByteArray before = "[d]\n" + longLine + "n=a" + QByteArray(1, '\0') + "b\nk=1\n";
    writeBytes(path, before);

    QString buffer;
    QCOMPARE(GetPrivateProfileString(QStringLiteral("d"), QStringLiteral("x"), QString(), buffer, 255, iniName), 254);
    QCOMPARE(GetPrivateProfileString(QStringLiteral("d"), QStringLiteral("n"), QString(), buffer, 255, iniName), 3);
    QCOMPARE(bufferText(buffer), QStringLiteral("a"));
    QCOMPARE(WritePrivateProfileString(QStringLiteral("d"), QStringLiteral("k"), QStringLiteral("2"), iniName), 1);
    QCOMPARE(readBytes(path), QByteArray(before).replace("k=1", "k=2"));
}

QTEST_GUILESS_MAIN(ProfileTable)
#include "tst_profile.moc"
