// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The profile functions against a table of files: what a read gives, what a
// write leaves in the file, byte for byte.

#include "platform/profile/profile.h"
#include "platform/profile/profilefixtures.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Passed as a bare name. The tests put the file at windows.filePath(iniName) and expect the calls
// to find it there, so a TemporaryWindowsDir has to exist before the first call.
const QString iniName = QStringLiteral("TEST.INI");
// Stands for a missing file, before or after a call. An empty array means an empty file instead,
// which is a different case.
const QByteArray noFile = QByteArrayLiteral("<no file>");

// Kept as an int in the table's column and cast back in table().
enum Call { String, Int, Write };

// An argument left out, which is not the same as a null QString: as a value, none deletes the key
// while QString() writes "k=".
constexpr std::nullopt_t none = std::nullopt;

// ソ 83 5C, 表 95 5C, 能 94 5C, 示 8E A6, 力 97 CD, デ 83 66, ‐ 81 5D, タ 83 5E, 名 96 BC
const QByteArray cp932File = QByteArrayLiteral("[\x83\x66\x81\x5d\x83\x5e]\r\n"  // [デ‐タ]
                                               "\x83\x5c=x\r\n"                  // ソ=x
                                               "path=C:\\\x95\x5c\x8e\xa6\\\x94\x5c\x97\xcd\r\n"
                                               "[Desktop]\r\n"
                                               "WallPaper=a.bmp\r\n");

// "section|key|value" for each read to check after a write.
QList<QStringList> expectReads(std::initializer_list<const char*> reads)
{
    // Each entry splits into section, key and value, so none of the three may hold a "|" itself.
    QList<QStringList> out;
    for (const char* read : reads)
        out.append(QString::fromUtf8(read).split(QLatin1Char('|')));
    return out;
}

// The default that readString passes, so that a missing key shows up as something other than an
// empty value.
const QString absent = QStringLiteral("<absent>");

// A key, a comment, CRLF endings: what the deletions below start from.
const QByteArray safeFile = QByteArrayLiteral("[d]\r\na=1\r\n; keep\r\n");

// Reads through the public call with the marker above as default. The size of 255 leaves room for
// 254 characters; a longer value would come back cut.
QString readString(const ProfileText& section, const ProfileText& key, int size = 255)
{
    QString buffer;
    GetPrivateProfileString(section, key, absent, buffer, size, iniName);
    return buffer;
}

}  // namespace

// Qt Test runs the slots in their declared order and a slot with a _data partner once for each of
// its rows. Each run makes its own TemporaryWindowsDir, so no file carries over from one row to
// the next.
class ProfileTable : public QObject {
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void writesKeepHowTheFileReads_data();
    void writesKeepHowTheFileReads();
    void encodingKeptOnlyForKelvosOwnBytes();
    void encodingFromTheBytesAlone_data();
    void encodingFromTheBytesAlone();
    void aUtf8FileLeftLookingLikeKatakanaStaysUtf8();
    void utf16FilesAreReadAndNeverWritten_data();
    void utf16FilesAreReadAndNeverWritten();
    void listings_data();
    void listings();
    void deletionsTakeTheSafeWritePath_data();
    void deletionsTakeTheSafeWritePath();
    void observerTellsDeletionsFromEmptyValues();
    void winIniIsFoundWhateverItsCase();
    void binaryGarbageKeepsEveryByte();
    void longLineAndNulBytes();
};

// One table serves three calls, so a column's meaning depends on the call: "number" is a count for
// strings, the value for integers and the success flag for writes. The helpers below fill the
// columns a call does not use with neutral values.
void ProfileTable::table_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("call");
    QTest::addColumn<ProfileText>("section");
    QTest::addColumn<ProfileText>("key");
    QTest::addColumn<ProfileText>("arg");  // default for reads, value for writes
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");  // count copied, integer read or write result
    QTest::addColumn<QByteArray>("after");

    // The expected count is the text's length, without a terminator, and the file expected
    // afterwards is the one before: a read must not alter it or create it.
    const auto readWith = [](const char* name, const QByteArray& before, const ProfileText& section,
                             const ProfileText& key, const ProfileText& defaultText, const QString& text,
                             int size = 255) {
        QTest::newRow(name) << before << int(String) << section << key << defaultText << size << text
                            << int(text.size()) << before;
    };
    // With "DEF" as default, a missing key gives "DEF" and an empty value gives nothing, so the
    // two cannot be confused.
    const auto read = [&](const char* name, const QByteArray& before, const ProfileText& section,
                          const ProfileText& key, const QString& text,
                          int size = 255) { readWith(name, before, section, key, QStringLiteral("DEF"), text, size); };
    // The default travels as the text "99" because the column is shared; table() turns it into a
    // number. Size and text are not looked at for this call.
    const auto readInt = [](const char* name, const QByteArray& before, const ProfileText& key, int expected,
                            const ProfileText& section = QStringLiteral("d")) {
        QTest::newRow(name) << before << int(Int) << section << key << ProfileText(QStringLiteral("99")) << 0
                            << QString() << expected << before;
    };
    // The result is 1 unless a row says otherwise, also where there was nothing to change. Rows
    // with 0 expect the file back untouched.
    const auto write = [](const char* name, const QByteArray& before, const ProfileText& section,
                          const ProfileText& key, const ProfileText& value, const QByteArray& after, int result = 1) {
        QTest::newRow(name) << before << int(Write) << section << key << value << 0 << QString() << result << after;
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
    // The value loses its outer blanks but keeps the two inside it, and a comment after the
    // closing bracket does not spoil the header.
    read("header and key blanks trimmed", "  [ d ]  ;c\n\t k \t=  a b  \t\n", "d", "k", QStringLiteral("a b"));
    read("first section wins", "[d]\nk=1\n[D]\nk=2\n", "d", "k", QStringLiteral("1"));
    // The search stops with the first section of that name, even though the key stands in the
    // second one.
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
    // Size counts the terminator: 4 leaves room for 3 characters, so "abcdef" comes back as "abc"
    // with a count of 3.
    read("cut to size - 1", "[d]\nk=abcdef\n", "d", "k", QStringLiteral("abc"), 4);
    read("default cut too", "[d]\n", "d", "k", QStringLiteral("DE"), 3);
    // Size 1 has room for the terminator alone, so the buffer is emptied. With size 0 it is left
    // as it was, which listings() checks.
    read("size 1 copies nothing", "[d]\nk=abc\n", "d", "k", QString(), 1);
    read("CRLF", "[d]\r\nk=v\r\n", "d", "k", QStringLiteral("v"));
    // A lone CR ends a line too; otherwise the whole file would be one line and the header would
    // be all there is.
    read("CR only", "[d]\rj=1\rk=v\r", "d", "k", QStringLiteral("v"));
    read("UTF-8 byte-order mark", "\xEF\xBB\xBF[d]\nk=v\n", "d", "k", QStringLiteral("v"));
    read("no final newline", "[d]\nk=v", "d", "k", QStringLiteral("v"));
    read("Japanese compared as it stands", "[d]\n\xef\xbc\xa1=1\n", "d", "\xef\xbd\x81", def);  // Ａ vs ａ
    read("only ASCII folds", "[d]\n\xc3\x89=1\n", "d", "\xc3\xa9", def);                        // É vs é
    read("UTF-8 Japanese", "[\xe5\xa3\x81\xe7\xb4\x99]\n\xe5\x90\x8d=\xe5\x80\xa4\n", "\xe5\xa3\x81\xe7\xb4\x99",
         "\xe5\x90\x8d", QStringLiteral("値"));
    // In code page 932 the second byte of ‐ (81 5D) is the code of "]". Looking for the bracket
    // byte by byte would end the section name in the middle of a character.
    read("CP932 bracket second byte", cp932File, "デ‐タ", "ソ", QStringLiteral("x"));
    // 表 and 能 end in 5C, the backslash's code; both have to survive beside the real backslashes of
    // the path.
    read("CP932 backslash second bytes", cp932File, "デ‐タ", "path", QStringLiteral("C:\\表示\\能力"));
    readWith("default loses its trailing blanks only", "[d]\n", "d", "k", QStringLiteral(" a  b \t "),
             QStringLiteral(" a  b"));
    readWith("default of blanks copies nothing", "[d]\n", "d", "k", QStringLiteral(" \t"), QString());
    // Trimming first leaves "ab" and a count of 2. Cutting first would keep 3 characters, "ab" and
    // a blank.
    readWith("blanks dropped before the default is cut", "[d]\n", "d", "k", QStringLiteral("ab   "),
             QStringLiteral("ab"), 4);
    readWith("no default reads as empty", "[d]\n", "d", "k", none, QString());
    readWith("no default, value still read", "[d]\nk=v\n", "d", "k", none, QStringLiteral("v"));
    // A null QString is a given but empty name that matches no key, so the default comes back.
    // Only none asks for the list of keys.
    read("a null QString key is a key, not the key list", "[d]\nk=1\n", "d", QString(), QStringLiteral("DEF"));

    // Integers: the raw value, quotes and all.
    readInt("number", "[d]\nk=37\n", "k", 37);
    readInt("negative", "[d]\nk=-12\n", "k", -12);
    readInt("digits up to a non-digit", "[d]\nk=40two\n", "k", 40);
    readInt("trimmed", "[d]\nk=  7  \n", "k", 7);
    readInt("empty gives 0", "[d]\nk=\n", "k", 0);
    readInt("text gives 0", "[d]\nk=abc\n", "k", 0);
    // A string read would give 5 here with the quotes gone. The integer read sees the quote first,
    // which is no digit, and stops at 0.
    readInt("quotes not removed", "[d]\nk=\"5\"\n", "k", 0);
    readInt("plus sign is no digit", "[d]\nk=+5\n", "k", 0);
    readInt("lone minus", "[d]\nk=-\n", "k", 0);
    readInt("absent gives default", "[d]\nj=1\n", "k", 99);
    readInt("no file gives default", noFile, "k", 99);
    // Too many digits give the nearest limit instead of wrapping round to an unrelated number.
    readInt("saturates high", "[d]\nk=99999999999999999999\n", "k", INT_MAX);
    readInt("saturates low", "[d]\nk=-99999999999\n", "k", INT_MIN);
    // For a string read a missing key means a listing; for an integer there is nothing to list, so
    // the default is returned.
    readInt("no key gives default", "[d]\nk=5\n", none, 99);
    readInt("no section gives default", "[d]\nk=5\n", "k", 99, none);

    // Writes.
    write("replace", "[d]\nk=1\n", "d", "k", QStringLiteral("2"), "[d]\nk=2\n");
    // Only the value is replaced. The indent, the key's own spelling and the blanks around "="
    // stay, while the blanks after the old value go with it.
    write("key spelling and spacing kept", "[D]\n  KEY = 1  \n", "d", "key", QStringLiteral("2"), "[D]\n  KEY = 2\n");
    // The new value is compared with the trimmed old one, so equal text changes nothing: the
    // blanks around it and the unended last line stay.
    write("same value leaves file", "[d]\nk= 1  \r\nx", "d", "k", QStringLiteral("1"), "[d]\nk= 1  \r\nx");
    write("trailing blanks dropped", "[d]\nk=1\n", "d", "k", QStringLiteral("v \t "), "[d]\nk=v\n");
    write("no quotes added", "[d]\n", "d", "k", QStringLiteral("a b;c"), "[d]\nk=a b;c\n");
    write("whole names on write", "[d]\nWallPaperOriginX=5\n", "d", "WallPaper", QStringLiteral("a"),
          "[d]\nWallPaperOriginX=5\nWallPaper=a\n");
    // A write changes just the one line a read would find. Deleting the key is different: it takes
    // the duplicates in that section as well.
    write("first duplicate changed", "[d]\nk=1\nk=2\n[d]\nk=3\n", "d", "k", QStringLiteral("9"),
          "[d]\nk=9\nk=2\n[d]\nk=3\n");
    // The section has no real key, so the new line goes straight after the header and ahead of the
    // comment.
    write("comment never matched", "[d]\n;k=1\n", "d", "k", QStringLiteral("2"), "[d]\nk=2\n;k=1\n");
    // The new line follows the last key, so the blank lines that set off the next section stay
    // where they were.
    write("new key before trailing blanks", "[d]\na=1\n\n\n[e]\nb=2\n", "d", "k", QStringLiteral("v"),
          "[d]\na=1\nk=v\n\n\n[e]\nb=2\n");
    write("new key right after last key", "[d]\na=1\n;note\n\n[e]\n", "d", "k", QStringLiteral("v"),
          "[d]\na=1\nk=v\n;note\n\n[e]\n");
    write("new key in empty section", "[d]\n\n[e]\n", "d", "k", QStringLiteral("v"), "[d]\nk=v\n\n[e]\n");
    // The unended header line has to be ended first, or the key would land on the same line. With
    // no ending in the file to copy, LF is used.
    write("header at end of file", "[d]", "d", "k", QStringLiteral("v"), "[d]\nk=v\n");
    write("last key unterminated", "[d]\na=1", "d", "k", QStringLiteral("v"), "[d]\na=1\nk=v\n");
    // A new section is set off by one blank line; if the file already ends in one, as two rows
    // below, no second is added.
    write("new section after blank line", "[e]\nb=2\n", "d", "k", QStringLiteral("v"), "[e]\nb=2\n\n[d]\nk=v\n");
    write("new section, last line ended first", "[e]\nb=2", "d", "k", QStringLiteral("v"), "[e]\nb=2\n\n[d]\nk=v\n");
    write("new section, blank line already there", "[e]\nb=2\n\n", "d", "k", QStringLiteral("v"),
          "[e]\nb=2\n\n[d]\nk=v\n");
    // The key above the first header belongs to no section, so it is left alone and a section is
    // added for the new one.
    write("keys before any section", "k=1\n", "d", "k", QStringLiteral("2"), "k=1\n\n[d]\nk=2\n");
    write("empty file", "", "Desktop", "k", QStringLiteral("v"), "[Desktop]\nk=v\n");
    write("no file", noFile, "Desktop", "k", QStringLiteral("v"), "[Desktop]\nk=v\n");
    write("requested names trimmed", "[d]\nk=1\n", " d ", "\tk ", QStringLiteral("2"), "[d]\nk=2\n");
    // The separating blank line, the header and the key all take the CRLF the file already uses.
    write("CRLF kept for new lines", "[e]\r\nb=2\r\n", "d", "k", QStringLiteral("v"),
          "[e]\r\nb=2\r\n\r\n[d]\r\nk=v\r\n");
    write("CR only kept for new lines", "[d]\ra=1\r", "d", "k", QStringLiteral("v"), "[d]\ra=1\rk=v\r");
    // The value is written as 95 5C, in the file's own encoding. UTF-8 bytes here would leave a
    // file of two encodings.
    write("CP932 file stays CP932", cp932File, "デ‐タ", "ソ", QStringLiteral("表"),
          QByteArray(cp932File).replace("\x83\x5c=x", "\x83\x5c=\x95\x5c"));
    write("CP932 new key", cp932File, "Desktop", "WallPaperOriginX", QStringLiteral("-12"),
          cp932File + "WallPaperOriginX=-12\r\n");
    // The emoji has no code in code page 932. The write is refused whole, with 0, rather than
    // storing a substitute character.
    write("CP932 cannot hold value", cp932File, "Desktop", "WallPaper", QStringLiteral("😀.bmp"), cp932File, 0);
    write("byte-order mark kept", "\xEF\xBB\xBF[d]\r\nk=1\r\n", "d", "k", QStringLiteral("2"),
          "\xEF\xBB\xBF[d]\r\nk=2\r\n");
    write("UTF-8 file stays UTF-8", "[d]\nk=\xe5\x80\xa4\n", "d", "\xe5\x90\x8d", QStringLiteral("値"),
          "[d]\nk=\xe5\x80\xa4\n\xe5\x90\x8d=\xe5\x80\xa4\n");
    // Written as it stands, this value would end the line early and add a section and a key of its
    // own.
    write("line break in value refused", "[d]\nk=1\n", "d", "k", QStringLiteral("a\n[x]\nk=2"), "[d]\nk=1\n", 0);
    // A read splits at the first "=", so this key would come back as "a" with the value "b=1".
    write("equals in key refused", "[d]\n", "d", "a=b", QStringLiteral("1"), "[d]\n", 0);
    // Names are trimmed before the check, so a key of one blank is empty.
    write("empty key refused", "[d]\n", "d", " ", QStringLiteral("1"), "[d]\n", 0);
    write("bracket in section refused", "[d]\n", "d]x", "k", QStringLiteral("1"), "[d]\n", 0);
    write("a null QString value writes it empty", "[d]\nk=1\n", "d", "k", QString(), "[d]\nk=\n");
    // If a null QString were taken for none, this call would delete the whole section.
    write("a null QString key is refused, deletes nothing", "[d]\nk=1\n", "d", QString(), none, "[d]\nk=1\n", 0);
    write("no section refused", "[d]\nk=1\n", none, "k", QStringLiteral("2"), "[d]\nk=1\n", 0);
    write("no section, no key refused", "[d]\nk=1\n", none, none, none, "[d]\nk=1\n", 0);

    // Deleting a key: its lines go, every other byte stays.
    write("delete key", "[d]\na=1\nk=2\nb=3\n", "d", "k", none, "[d]\na=1\nb=3\n");
    // The key is found by trimmed name and without regard to ASCII case, and its line goes
    // together with its CRLF. The "k" in the other section stays.
    write("delete key in a CRLF file", "[e]\r\nk=0\r\n\r\n[d]\r\na=1\r\n  K = 2 \r\nb=3\r\n", " d ", "k", none,
          "[e]\r\nk=0\r\n\r\n[d]\r\na=1\r\nb=3\r\n");
    write("delete key in a CP932 file", cp932File, "デ‐タ", "ソ", none,
          QByteArray(cp932File).replace("\x83\x5c=x\r\n", ""));
    // Both "k" lines of the first section go, so that a later read does not turn up the second
    // one. The repeated section further down, which reads do not reach, is left alone.
    write("delete key, every duplicate in its section", "[d]\nk=1\nj=0\nK=2\n[d]\nk=3\n", "d", "k", none,
          "[d]\nj=0\n[d]\nk=3\n");
    write("delete key, commented key kept", "[d]\n;k=1\nk=2\n", "d", "k", none, "[d]\n;k=1\n");
    // The line before keeps its own ending, so the file now ends in a proper line.
    write("delete key on the unterminated last line", "[d]\na=1\nk=2", "d", "k", none, "[d]\na=1\n");
    // Taking out just "k=1" and its LF would put the header's CR next to the blank line's LF,
    // where they read as one CRLF and the blank line is lost. So the CR goes and an LF ends the
    // header.
    write("delete key never joins a CR to the next LF", "[d]\rk=1\n\n[e]\r", "d", "k", none, "[d]\n\n[e]\r");
    // Nothing to delete counts as success: the result is 1 and the bytes are the same.
    write("delete missing key", "[d]\na=1\n", "d", "k", none, "[d]\na=1\n");
    write("delete key, whole names only", "[d]\nWallPaperOriginX=5\n", "d", "WallPaper", none,
          "[d]\nWallPaperOriginX=5\n");
    write("delete key of a missing section", "[e]\nk=1\n", "d", "k", none, "[e]\nk=1\n");
    // Deleting from a missing file succeeds as well and must not create it.
    write("delete key, no file", noFile, "d", "k", none, noFile);

    // Deleting a section: its header and its lines up to the next header.
    write("delete section in the middle", "[a]\nx=1\n\n[d]\nk=1\n;c\n\n[b]\ny=2\n", "d", none, none,
          "[a]\nx=1\n\n[b]\ny=2\n");
    // The blank line above the header belongs to the section before, so it stays.
    write("delete section at the end", "[a]\r\nx=1\r\n\r\n[d]\r\nk=1\r\n", "d", none, none, "[a]\r\nx=1\r\n\r\n");
    write("delete section, unterminated", "[a]\nx=1\n[d]\nk=1", "d", none, none, "[a]\nx=1\n");
    // Unlike a key's deletion, this reaches each section of that name. The missing key alone
    // decides it; the value "x" is ignored.
    write("delete section, every duplicate", "[d]\nk=1\n[e]\nj=1\n[D]\nk=2\n", "d", none, QStringLiteral("x"),
          "[e]\nj=1\n");
    // The lines above the first header, with the byte-order mark in front of them, are in no
    // section and so cannot be deleted this way.
    write("delete section, lines before any section kept", "\xEF\xBB\xBFk=0\r\n[d]\r\nk=1\r\n", "d", none, none,
          "\xEF\xBB\xBFk=0\r\n");
    write("delete section in a CP932 file", cp932File, "デ‐タ", none, none, "[Desktop]\r\nWallPaper=a.bmp\r\n");
    write("delete missing section", "[Desktop2]\nk=1\n", "Desktop", none, none, "[Desktop2]\nk=1\n");
    write("delete section, no file", noFile, "d", none, none, noFile);
}

// Sets up the file, makes the one call the row names and then compares the file byte for byte,
// after reads too.
void ProfileTable::table()
{
    QFETCH(QByteArray, before);
    QFETCH(int, call);
    QFETCH(ProfileText, section);
    QFETCH(ProfileText, key);
    QFETCH(ProfileText, arg);
    QFETCH(int, size);
    QFETCH(QString, text);
    QFETCH(int, number);
    QFETCH(QByteArray, after);

    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    if (before != noFile)
        writeBytes(path, before);

    // Old contents in the buffer show that a read replaces them, even when the result is empty.
    QString buffer = QStringLiteral("junk");
    switch (Call(call)) {
    case String:
        QCOMPARE(GetPrivateProfileString(section, key, arg, buffer, size, iniName), number);
        QCOMPARE(buffer, text);
        break;
    case Int:
        // The argument must be present here, as it is dereferenced; readInt gives each of its rows
        // "99".
        QCOMPARE(GetPrivateProfileInt(section, key, arg->toInt(), iniName), number);
        break;
    case Write:
        QCOMPARE(WritePrivateProfileString(section, key, arg, iniName), number);
        break;
    }
    // For reads of a missing file, this also shows that the read did not create one.
    if (after == noFile)
        QVERIFY(!QFileInfo::exists(path));
    else
        QCOMPARE(readBytes(path), after);
}

// These rows follow a write with reads through the same calls, since the right bytes are not
// enough: the file's encoding is worked out on reading, and a change elsewhere in the file can tip
// it.
void ProfileTable::writesKeepHowTheFileReads_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<ProfileText>("key");
    QTest::addColumn<ProfileText>("value");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QList<QStringList>>("reads");

    const auto row = [](const char* name, const QByteArray& before, const char* section, const ProfileText& key,
                        const ProfileText& value, const QByteArray& after, std::initializer_list<const char*> reads) {
        // The result is derived: unchanged bytes mean the write was refused, 0, and changed ones
        // mean 1. A write that succeeds without changing anything therefore has no place in this
        // table.
        QTest::newRow(name) << before << QString::fromUtf8(section) << key << value << (after == before ? 0 : 1)
                            << after << expectReads(reads);
    };

    // With 95 5C 8E A6 gone, the bytes left are valid UTF-8 and C3 BD C4 B1 could be read as "ýı".
    // The reads expect ﾃｽﾄｱ still, so the encoding has to outlast the bytes that gave it away.
    row("CP932 kept when its last non-UTF-8 byte goes", katakanaWinIni, "Desktop", "WallPaper",
        QStringLiteral("C:\\a.bmp"), QByteArray(katakanaWinIni).replace("\x95\x5c\x8e\xa6", "a"),
        {"Desktop|WallPaper|C:\\a.bmp", "Kelvo|DefDir|C:\\ﾃｽﾄｱ", "ﾃｽ|k|1"});
    // Here the section's own name is at stake: read as UTF-8 it would turn into "ý", and the key
    // just written could not be found under ﾃｽ.
    row("written key found again in its katakana section", "[\xc3\xbd]\r\nk=\x95\x5c\r\n", "ﾃｽ", "k",
        QStringLiteral("2"), "[\xc3\xbd]\r\nk=2\r\n", {"ﾃｽ|k|2"});
    row("CP932 value that passes for UTF-8", "[d]\nk=\x95\x5c\nj=\xc3\xbd\n", "d", "k", QStringLiteral("ﾃｽ"),
        "[d]\nk=\xc3\xbd\nj=\xc3\xbd\n", {"d|k|ﾃｽ", "d|j|ﾃｽ"});
    // The added bytes C3 BD are those of "ý" in UTF-8. The value reads back as ﾃｽ because the file
    // as a whole is still taken for code page 932.
    row("CP932 file gains a UTF-8 look-alike key", katakanaWinIni, "Kelvo", "Name", QStringLiteral("ﾃｽ"),
        QByteArray(katakanaWinIni).replace("\xb1\r\n", "\xb1\r\nName=\xc3\xbd\r\n"),
        {"Kelvo|Name|ﾃｽ", "Kelvo|DefDir|C:\\ﾃｽﾄｱ", "Desktop|WallPaper|C:\\表示.bmp"});
    // The section's bytes are 81 5D 81 5B, with both bracket codes as second bytes. The check for
    // brackets in a name must go by characters, and real brackets are fine in a value.
    row("CP932 names with bracket trail bytes", katakanaWinIni, "‐ー", "ソ", QStringLiteral("]ソ["),
        katakanaWinIni + "\r\n[\x81\x5d\x81\x5b]\r\n\x83\x5c=]\x83\x5c[\r\n",
        {"‐ー|ソ|]ソ[", "Kelvo|DefDir|C:\\ﾃｽﾄｱ", "ﾃｽ|k|1"});
    // The file is already UTF-8, so each katakana takes three bytes, not the single byte of code
    // page 932.
    row("UTF-8 file takes katakana as UTF-8", "[d]\nj=\xe5\x80\xa4\n", "d", "k", QStringLiteral("ﾃｽ"),
        "[d]\nj=\xe5\x80\xa4\nk=\xef\xbe\x83\xef\xbd\xbd\n", {"d|k|ﾃｽ", "d|j|値"});
    // Plain ASCII does not settle the encoding; the first Japanese text written makes the file
    // UTF-8.
    row("ASCII file takes Japanese as UTF-8", "[d]\r\nj=1\r\n", "d", "k", QStringLiteral("壁紙"),
        "[d]\r\nj=1\r\nk=\xe5\xa3\x81\xe7\xb4\x99\r\n", {"d|k|壁紙", "d|j|1"});
    // Code page 932 would give back a different character from the one written, so the write is
    // refused, not stored altered. The next two rows do the same for the yen sign, in a value and
    // in a section name.
    row("CP932 wave dash would read back as a tilde", katakanaWinIni, "Desktop", "WallPaper", QStringLiteral("〜"),
        katakanaWinIni, {"Desktop|WallPaper|C:\\表示.bmp"});
    row("CP932 yen sign would read back as a backslash", katakanaWinIni, "Kelvo", "DefDir", QStringLiteral("C:¥"),
        katakanaWinIni, {"Kelvo|DefDir|C:\\ﾃｽﾄｱ"});
    row("CP932 section name that reads back otherwise", katakanaWinIni, "¥", "k", QStringLiteral("1"), katakanaWinIni,
        {});
    // A CR alone ends a line on reading, so it is as unfit for a value as an LF.
    row("carriage return in value", "[d]\rk=1\r", "d", "k", QStringLiteral("2\r[d]\rk=3"), "[d]\rk=1\r", {"d|k|1"});
    // Half a surrogate pair is no character and has no valid UTF-8 form.
    row("lone surrogate in value", "[d]\nk=1\n", "d", "k", QString(QChar(0xD800)), "[d]\nk=1\n", {"d|k|1"});
    // The file's first ending is a CR, but "k=v" and a CR ahead of the blank line's LF would merge
    // into one CRLF and swallow that blank line. The new line ends in CRLF instead, and the blank
    // line keeps its own LF.
    row("new line never joins the next line's ending", "[d]\ra=1\n\n[e]\rb=2\r", "d", "k", QStringLiteral("v"),
        "[d]\ra=1\nk=v\r\n\n[e]\rb=2\r", {"d|k|v", "e|b|2"});
    // A deletion that takes the last bytes that are not UTF-8 keeps the file CP932 too.
    row("CP932 kept when a deleted key takes its last non-UTF-8 byte", katakanaWinIni, "Desktop", "WallPaper",
        std::nullopt, QByteArray(katakanaWinIni).replace("WallPaper=C:\\\x95\x5c\x8e\xa6.bmp\r\n", ""),
        {"Desktop|WallPaper|<absent>", "Kelvo|DefDir|C:\\ﾃｽﾄｱ", "ﾃｽ|k|1"});
    // Deleting the section cuts the file down to what starts at "[Kelvo]", again bytes that would
    // pass for UTF-8.
    row("CP932 kept when a deleted section takes its last non-UTF-8 byte", katakanaWinIni, "Desktop", std::nullopt,
        std::nullopt, katakanaWinIni.mid(katakanaWinIni.indexOf("[Kelvo]")),
        {"Desktop|WallPaper|<absent>", "Kelvo|DefDir|C:\\ﾃｽﾄｱ", "ﾃｽ|k|1"});
}

// The bytes are checked before the reads, so a failure tells a wrong write from a wrong choice of
// encoding.
void ProfileTable::writesKeepHowTheFileReads()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(ProfileText, key);
    QFETCH(ProfileText, value);
    QFETCH(int, result);
    QFETCH(QByteArray, after);
    QFETCH(QList<QStringList>, reads);

    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    writeBytes(path, before);
    QCOMPARE(WritePrivateProfileString(section, key, value, iniName), result);
    QCOMPARE(readBytes(path), after);
    for (const QStringList& read : reads)
        QCOMPARE(readString(read[0], read[1]), read[2]);
}

void ProfileTable::encodingKeptOnlyForKelvosOwnBytes()
{
    // Once another program rewrites the file in place, its bytes alone decide again.
    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    writeBytes(path, katakanaWinIni);
    // This write takes out the last bytes that are not UTF-8, so the read after it depends on the
    // encoding being remembered.
    QCOMPARE(WritePrivateProfileString(QStringLiteral("Desktop"), QStringLiteral("WallPaper"), QStringLiteral("a.bmp"),
                                       iniName),
             1);
    QCOMPARE(readString(QStringLiteral("Kelvo"), QStringLiteral("DefDir")), QStringLiteral("C:\\ﾃｽﾄｱ"));
    // Here C3 A9 is "é" in UTF-8 but ﾃｩ in code page 932. If the remembered encoding still applied
    // to these new bytes, the name would be misread.
    writeBytes(path, "[Kelvo]\nDefDir=C:\\Caf\xc3\xa9\n");
    QCOMPARE(readString(QStringLiteral("Kelvo"), QStringLiteral("DefDir")), QStringLiteral("C:\\Café"));
}

// The rows sit on both sides of a guess: C3 BD C4 B1 is either "ýı" or ﾃｽﾄｱ, and the bytes around
// and inside such a run decide which reading wins.
void ProfileTable::encodingFromTheBytesAlone_data()
{
    QTest::addColumn<QByteArray>("value");  // DefDir's bytes in a file with no encoding note
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("staysUtf8");  // after a Japanese value is added
    const auto row = [](const char* name, const QByteArray& value, const QString& read, bool staysUtf8) {
        QTest::newRow(name) << value << read << staysUtf8;
    };
    // Half-width katakana whose bytes pair up as UTF-8, as a copy without the note leaves them.
    row("katakana that passes for UTF-8", "C:\\\xc3\xbd\xc4\xb1", QStringLiteral("C:\\ﾃｽﾄｱ"), false);
    row("katakana between blanks", "a \xc3\xbd\xc4\xb1 b", QStringLiteral("a ﾃｽﾄｱ b"), false);
    // A single two-byte pair is too little to go on, so the valid UTF-8 reading is kept.
    row("one pair alone stays UTF-8", "C:\\\xc3\xbd", QStringLiteral("C:\\ý"), true);
    row("an accented letter in a word", "Caf\xc3\xa9", QStringLiteral("Café"), true);
    // The literal is broken in two because the "e" that follows is a hex digit and would be taken
    // into the escape \xb5.
    row("accented letters side by side in a word",
        "Configura\xc3\xa7\xc3\xb5"
        "es",
        QStringLiteral("Configurações"), true);
    row("a degree sign after a digit", "25\xc2\xb0", QStringLiteral("25°"), true);
    // Half-width katakana are the bytes A1 to DF. The second bytes here, 80 and 81, lie outside
    // that range.
    row("letters katakana has no bytes for", "\xc3\x80\xc3\x81", QStringLiteral("ÀÁ"), true);
    row("Greek", QStringLiteral("Ελληνικά").toUtf8(), QStringLiteral("Ελληνικά"), true);
    row("Japanese UTF-8", QStringLiteral("C:\\デスクトップ").toUtf8(), QStringLiteral("C:\\デスクトップ"), true);
}

// A file that is valid UTF-8 stays UTF-8 and writable, unless its only
// non-ASCII text reads far better as code page 932 katakana.
void ProfileTable::encodingFromTheBytesAlone()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, read);
    QFETCH(bool, staysUtf8);
    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    // The file is written directly, not through the profile calls, so there is no earlier write to
    // say what its encoding is.
    writeBytes(path, "[Kelvo]\r\nDefDir=" + value + "\r\n");
    QCOMPARE(readString(QStringLiteral("Kelvo"), QStringLiteral("DefDir")), read);
    // The added 表示 shows which encoding was chosen: in UTF-8 it takes six bytes, in code page 932
    // the four bytes 95 5C 8E A6.
    QCOMPARE(
        WritePrivateProfileString(QStringLiteral("Kelvo"), QStringLiteral("Name"), QStringLiteral("表示"), iniName), 1);
    const QByteArray after = readBytes(path);
    QCOMPARE(after.contains(QStringLiteral("表示").toUtf8()), staysUtf8);
    // The old value must still read the same with the new one beside it, since the added bytes
    // count in the next look at the encoding.
    QCOMPARE(readString(QStringLiteral("Kelvo"), QStringLiteral("DefDir")), read);
    QCOMPARE(readString(QStringLiteral("Kelvo"), QStringLiteral("Name")), QStringLiteral("表示"));
}

// The short run "ý" tells this file for UTF-8; once its section goes, the
// bytes alone would pass for katakana, and the write's note keeps them UTF-8.
void ProfileTable::aUtf8FileLeftLookingLikeKatakanaStaysUtf8()
{
    const TemporaryWindowsDir windows;
    writeBytes(windows.filePath(iniName), "[Kelvo]\nDefDir=C:\\\xc3\xbd\xc4\xb1\n[\xc3\xbd]\nk=1\n");
    QCOMPARE(readString(QStringLiteral("Kelvo"), QStringLiteral("DefDir")), QStringLiteral("C:\\ýı"));
    // With neither key nor value, this deletes the section "ý", whose short name was what spoke
    // for UTF-8.
    QCOMPARE(WritePrivateProfileString(QStringLiteral("ý"), ProfileText(), ProfileText(), iniName), 1);
    QCOMPARE(readBytes(windows.filePath(iniName)), QByteArray("[Kelvo]\nDefDir=C:\\\xc3\xbd\xc4\xb1\n"));
    QCOMPARE(readString(QStringLiteral("Kelvo"), QStringLiteral("DefDir")), QStringLiteral("C:\\ýı"));
}

// The same text is built in both byte orders by splitting each UTF-16 unit into its low and high
// byte, after the matching byte-order mark.
void ProfileTable::utf16FilesAreReadAndNeverWritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("[Kelvo]\r\nDefDir=C:\\テスト\r\n");
    QByteArray little = "\xFF\xFE";
    QByteArray big = "\xFE\xFF";
    for (const QChar c : text) {
        little += char(c.unicode() & 0xFF);
        little += char(c.unicode() >> 8);
        big += char(c.unicode() >> 8);
        big += char(c.unicode() & 0xFF);
    }
    QTest::newRow("little-endian") << little;
    QTest::newRow("big-endian") << big;
    // The eight ASCII bytes pair up into four meaningless units. They come after DefDir, so that
    // value must still be read correctly.
    QTest::newRow("with ASCII lines another program appended") << little + "Name=x\r\n";
}

void ProfileTable::utf16FilesAreReadAndNeverWritten()
{
    QFETCH(QByteArray, bytes);
    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    writeBytes(path, bytes);
    QCOMPARE(readString(QStringLiteral("Kelvo"), QStringLiteral("DefDir")), QStringLiteral("C:\\テスト"));
    // A value, a key's deletion and a section's deletion are each refused with 0, and the bytes
    // stay as they were.
    const QString kelvo = QStringLiteral("Kelvo");
    QCOMPARE(WritePrivateProfileString(kelvo, QStringLiteral("Name"), QStringLiteral("a"), iniName), 0);
    QCOMPARE(WritePrivateProfileString(kelvo, QStringLiteral("DefDir"), ProfileText(), iniName), 0);
    QCOMPARE(WritePrivateProfileString(kelvo, ProfileText(), ProfileText(), iniName), 0);
    QCOMPARE(readBytes(path), bytes);
}

// A listing puts a NUL after each name and one more at the end. The rows check how that survives
// small buffers, and which calls list nothing or leave the buffer alone.
void ProfileTable::listings_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<ProfileText>("section");  // none copies nothing
    QTest::addColumn<ProfileText>("key");      // none lists the section's keys
    QTest::addColumn<ProfileText>("defaultText");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    // Each "|" becomes a NUL, and the length plus one takes in the literal's own terminator:
    // "b|A|B|" becomes seven characters, the last two of them NULs.
    const auto list = [](const char* names) {
        return QString::fromUtf8(names, qstrlen(names) + 1).replace(u'|', QChar(0));
    };
    const auto row = [&](const char* name, const QByteArray& before, const ProfileText& section, const ProfileText& key,
                         int size, const char* names, int count,
                         const ProfileText& defaultText = QStringLiteral("DEF")) {
        QTest::newRow(name) << before << section << key << defaultText << size << list(names) << count;
    };
    const QByteArray file = "k=0\n[d]\nb=1\n;c=2\n A =3\nx\nB=4\n[e]\nz=1\n[D]\ny=1\n";
    const QByteArray three = "[d]\nb=1\nA=2\nB=3\n";
    // "D" finds the first section whatever its case. The comment and the line without "=" give no
    // key, and the repeated section's "y" is not added. The count of 6 leaves out the closing NUL.
    row("keys in file order", file, "D", none, 255, "b|A|B|", 6);
    row("duplicate keys listed, commented key not", "[d]\nb=1\n;a=2\nA=3\nB=4\n b =5\n", "d", none, 255, "b|A|B|b|", 8);
    row("no key, no default: still the keys", three, "d", none, 255, "b|A|B|", 6, none);
    // A section without keys gives an empty list, a single NUL. The default "DEF" is not used for
    // listings.
    row("section without keys", "[d]\n[e]\n", "d", none, 255, "", 0);
    row("absent section lists nothing", file, "f", none, 255, "", 0);
    row("no file lists nothing", noFile, "d", none, 255, "", 0);
    row("a null QString section is a section, not the list", file, QString(), none, 255, "", 0);
    // Five characters hold b, NUL, A, NUL, NUL. A cut list returns size - 2, here 3.
    row("cut to size - 2, two NULs", file, "d", none, 5, "b|A|", 3);
    row("size 1 holds one NUL", three, "d", none, 1, "", 0);
    row("size 2 holds two NULs", three, "d", none, 2, "|", 0);
    row("size 3 holds a character and two NULs", three, "d", none, 3, "b|", 1);
    // The full list needs seven characters. With six, B is dropped and both closing NULs are kept,
    // so the count is 4.
    row("one short of fitting is cut", three, "d", none, 6, "b|A||", 4);
    // All seven characters fit, yet the count is size - 2, 5, as for a cut list. Only from size 8
    // on does the count become the true 6.
    row("an exact fill is cut too", three, "d", none, 7, "b|A|B|", 5);
    row("whole with a character to spare", three, "d", none, 8, "b|A|B|", 6);
    // The count is in characters, not the file's bytes: ソ, NUL, the four letters of "path" and NUL
    // make 7.
    row("Japanese keys", cp932File, "デ‐タ", none, 255, "ソ|path|", 7);
    // The rows from here on go round the helper, since list() would add a NUL to the expected text
    // and the buffer must still hold exactly "junk".
    const ProfileText def = QStringLiteral("DEF");
    // The old desktop listed no sections: with no section nothing is copied.
    QTest::newRow("no section copies nothing")
        << file << ProfileText() << ProfileText() << def << 255 << QStringLiteral("junk") << 0;
    QTest::newRow("no section copies nothing whatever the key")
        << file << ProfileText() << ProfileText(QStringLiteral("b")) << def << 255 << QStringLiteral("junk") << 0;
    QTest::newRow("size 0 leaves the buffer")
        << file << ProfileText(QStringLiteral("d")) << ProfileText() << def << 0 << QStringLiteral("junk") << 0;
    QTest::newRow("size 0 leaves the buffer on a value read")
        << file << ProfileText(QStringLiteral("d")) << ProfileText(QStringLiteral("b")) << def << 0
        << QStringLiteral("junk") << 0;
}

void ProfileTable::listings()
{
    QFETCH(QByteArray, before);
    QFETCH(ProfileText, section);
    QFETCH(ProfileText, key);
    QFETCH(ProfileText, defaultText);
    QFETCH(int, size);
    QFETCH(QString, text);
    QFETCH(int, count);

    const TemporaryWindowsDir windows;
    if (before != noFile)
        writeBytes(windows.filePath(iniName), before);
    // The rows that expect no copying look for this very text afterwards.
    QString buffer = QStringLiteral("junk");
    QCOMPARE(GetPrivateProfileString(section, key, defaultText, buffer, size, iniName), count);
    QCOMPARE(buffer, text);
}

// Covers how a deletion reaches the disk: by a new file in the old one's place when something
// changes, not at all when nothing does, and refused when the file is read-only.
void ProfileTable::deletionsTakeTheSafeWritePath_data()
{
    QTest::addColumn<ProfileText>("section");
    QTest::addColumn<ProfileText>("key");  // a key's deletion, or none for the section's
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QByteArray>("after");

    const auto row = [](const char* name, const char* section, const ProfileText& key, int mode, int result,
                        const QByteArray& after) {
        // Whether the file must have been replaced follows from the bytes: it is expected just
        // where they differ from safeFile.
        QTest::newRow(name) << ProfileText(QString::fromUtf8(section)) << key << mode << result << (after != safeFile)
                            << after;
    };
    row("missing key: same bytes, same inode and time", "d", QStringLiteral("k"), 0640, 1, safeFile);
    row("missing section: same bytes, same inode and time", "e", none, 0640, 1, safeFile);
    row("key deleted by replacing the file, mode kept", "d", QStringLiteral("a"), 0640, 1, "[d]\r\n; keep\r\n");
    row("section deleted by replacing the file", "d", none, 0640, 1, "");
    row("read-only file refuses a deletion", "d", QStringLiteral("a"), 0444, 0, safeFile);
    // The same call on a writable file returns 1, in the first row. A read-only file is refused
    // even when there would be nothing to write.
    row("read-only file refuses a deletion of nothing", "d", QStringLiteral("k"), 0444, 0, safeFile);
    row("read-only file refuses a section's deletion", "d", none, 0444, 0, safeFile);
}

void ProfileTable::deletionsTakeTheSafeWritePath()
{
    QFETCH(ProfileText, section);
    QFETCH(ProfileText, key);
    QFETCH(int, mode);
    QFETCH(int, result);
    QFETCH(bool, replaced);
    QFETCH(QByteArray, after);

    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    const QByteArray nativePath = QFile::encodeName(path);
    writeBytes(path, safeFile);
    // A time far in the past, so that a rewritten file differs in whole seconds however fast the
    // test runs.
    const timespec longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
    QCOMPARE(::utimensat(AT_FDCWD, nativePath.constData(), longAgo, 0), 0);
    // The mode is set last, since a read-only file could not be filled by writeBytes before.
    QCOMPARE(::chmod(nativePath.constData(), mode_t(mode)), 0);
    // Taken after the time and mode are set, so that any later difference comes from the deletion
    // alone.
    struct stat before {};
    QCOMPARE(::stat(nativePath.constData(), &before), 0);

    QCOMPARE(WritePrivateProfileString(section, key, std::nullopt, iniName), result);
    struct stat now {};
    QCOMPARE(::stat(nativePath.constData(), &now), 0);
    QCOMPARE(readBytes(path), after);
    // A replacement is a new file and would get default permissions unless the old mode is carried
    // over.
    QCOMPARE(now.st_mode & 07777, mode_t(mode));
    // A different inode shows that a new file took the name; rewriting in place would keep the
    // inode and change only the time.
    QCOMPARE(now.st_ino != before.st_ino, replaced);
    QCOMPARE(now.st_mtim.tv_sec != before.st_mtim.tv_sec, replaced);
    // Hidden entries are listed as well, so a temporary file left behind would be noticed, after a
    // refusal too.
    QCOMPARE(QDir(windows.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{iniName});
}

// An empty value, a deleted key and a deleted section must reach the observer as three different
// records, although a null QString and a missing argument are easily confused.
void ProfileTable::observerTellsDeletionsFromEmptyValues()
{
    const TemporaryWindowsDir windows;
    writeBytes(windows.filePath(iniName), "[d]\nk=1\nj=2\n");
    // Has to exist before the first write, as it records those made from here on, in order.
    const RecordingProfileWrites writes;
    const QString d = QStringLiteral("d");
    QCOMPARE(WritePrivateProfileString(d, QStringLiteral("k"), QString(), iniName), 1);
    QCOMPARE(WritePrivateProfileString(d, QStringLiteral("k"), none, iniName), 1);
    QCOMPARE(WritePrivateProfileString(d, none, none, iniName), 1);
    QCOMPARE(writes.writes.size(), 3);
    QCOMPARE(writes.writes[0].value, ProfileText(QString()));
    QCOMPARE(writes.writes[1].key, ProfileText(QStringLiteral("k")));
    QCOMPARE(writes.writes[1].value, ProfileText());
    QCOMPARE(writes.writes[2].section, ProfileText(d));
    QCOMPARE(writes.writes[2].key, ProfileText());
    // The last deletion also takes "j", which was not named on its own, and leaves an empty file.
    QCOMPARE(readBytes(windows.filePath(iniName)), QByteArray());
}

void ProfileTable::winIniIsFoundWhateverItsCase()
{
    const TemporaryWindowsDir windows;
    // The file is made in lower case, while the calls that take no file name have to find it by
    // themselves.
    writeBytes(windows.filePath(QStringLiteral("win.ini")), "[Desktop]\nWallPaper=a.bmp\n");
    QString buffer;
    // The count of 5 is the length of "a.bmp", so the value came from this file and not from the
    // empty default.
    QCOMPARE(GetProfileString(QStringLiteral("Desktop"), QStringLiteral("WallPaper"), QString(), buffer, 255), 5);
    QCOMPARE(WriteProfileString(QStringLiteral("Desktop"), QStringLiteral("WallPaperOriginX"), QStringLiteral("3")), 1);
    QCOMPARE(readBytes(windows.filePath(QStringLiteral("win.ini"))),
             QByteArray("[Desktop]\nWallPaper=a.bmp\nWallPaperOriginX=3\n"));
    // On a file system that tells case apart, a write to the wrong spelling would have made a
    // second file.
    QVERIFY(!QFileInfo::exists(windows.filePath(QStringLiteral("WIN.INI"))));
}

void ProfileTable::binaryGarbageKeepsEveryByte()
{
    const TemporaryWindowsDir windows;
    QByteArray garbage;
    // A fixed seed gives the same 64 KiB on each run, so a failure can be repeated. The arithmetic
    // wraps at 32 bits by design, and the top byte of each step is used.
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
    // The addition goes at the end, and not one byte before it may be decoded and encoded again.
    QVERIFY(written.startsWith(garbage));
    // New lines copy the ending the file appears to use, which in random bytes may be any of the
    // three.
    QVERIFY(written.endsWith("[Kelvo]\nUSE3D=1\n") || written.endsWith("[Kelvo]\r\nUSE3D=1\r\n") ||
            written.endsWith("[Kelvo]\rUSE3D=1\r"));
    // With 7 as default, the 1 proves that the new section is found behind the garbage.
    QCOMPARE(GetPrivateProfileInt(QStringLiteral("Kelvo"), QStringLiteral("USE3D"), 7, iniName), 1);
}

void ProfileTable::longLineAndNulBytes()
{
    const TemporaryWindowsDir windows;
    const QString path = windows.filePath(iniName);
    const QByteArray longLine = "x=" + QByteArray(1024 * 1024, 'a') + "\n";
    // The NUL is added as an array of its own, because inside a literal it would end the text
    // there.
    const QByteArray before = "[d]\n" + longLine + "n=a" + QByteArray(1, '\0') + "b\nk=1\n";
    writeBytes(path, before);

    QString buffer;
    // A value of a mebibyte is cut to size - 1 like any other: 254.
    QCOMPARE(GetPrivateProfileString(QStringLiteral("d"), QStringLiteral("x"), QString(), buffer, 255, iniName), 254);
    // The count of 3 covers "a", the NUL and "b", so the read does not stop at the NUL; the buffer
    // taken as NUL-terminated text shows only "a".
    QCOMPARE(GetPrivateProfileString(QStringLiteral("d"), QStringLiteral("n"), QString(), buffer, 255, iniName), 3);
    QCOMPARE(bufferText(buffer), QStringLiteral("a"));
    QCOMPARE(WritePrivateProfileString(QStringLiteral("d"), QStringLiteral("k"), QStringLiteral("2"), iniName), 1);
    // Changing one short line leaves the long line and the NUL as they were.
    QCOMPARE(readBytes(path), QByteArray(before).replace("k=1", "k=2"));
}

// The profile calls need no display, so a core application is enough.
QTEST_GUILESS_MAIN(ProfileTable)
#include "tst_profile.moc"
