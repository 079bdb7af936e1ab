// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes one profile write: whatever the file holds, a write either reads
// back as written with every other key reading as before, or returns 0 and
// leaves the file byte for byte.
//
// Input: FILE [NUL SECTION NUL KEY NUL VALUE] INDEX CHOICE. The three fields
// are split off at the last three NULs. A NUL left in FILE becomes 0x01: a
// name holding one could be neither listed nor asked for, as names are C
// strings to every program (tst_profile covers NULs in files).
// CHOICE bits 0-1: 0 names as given, 1 an existing section (INDEX low nibble)
// with the given key, 2 an existing section and key (INDEX high nibble), 3 the
// same respelled (ASCII case flipped, blanks around); bit 2: the fields are
// code page 932 bytes, else UTF-8; bit 3: no file at all; bits 4-5: 0 writes
// the value, 1 deletes the key (no value), 2 deletes the section (no key), 3
// has no section (which must fail).
//
// A deletion that returns 1 leaves the key (every line of it in its section)
// or the section (every one of that name) absent, every other key reading as
// before, and the file byte for byte when there was nothing to delete.

#include "fuzzinput.h"
#include "platform/handle.h"

#include "platform/filesystem.h"
#include "platform/profile/inicodec.h"
#include "platform/profile/inifile.h"
#include "platform/profile/profile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int bigBuffer = 1 << 20;
const QString absent = QStringLiteral("\x01<absent>\x01");

struct Input {
    QByteArray file;
    QByteArray section;
    QByteArray key;
    QByteArray value;
    unsigned index = 0;
    unsigned choice = 0;
};

Input splitInput(const uint8_t* data, size_t size)
{
    Input in;
    QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    if (body.size() >= 2) {
        in.choice = uchar(body.back());
        in.index = uchar(body[body.size() - 2]);
        body.chop(2);
    }
    QByteArray* fields[] = {&in.value, &in.key, &in.section};
    for (QByteArray* field : fields) {
        const qsizetype nul = body.lastIndexOf('\0');
        if (nul < 0)
            break;
        *field = body.mid(nul + 1);
        body.truncate(nul);
    }
    in.file = body.replace('\0', '\x01');
    return in;
}

QString decodeField(const QByteArray& bytes, bool cp932)
{
    return cp932 ? decodeIniText(bytes, IniEncoding::Cp932) : QString::fromUtf8(bytes);
}

QString dataPath()
{
    return QDir(fuzzScratchDirectory()).filePath(QStringLiteral("FUZZ.INI"));
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArrayLiteral("\x01<no file>");
}

// A fresh file each round (not one rewritten in place), so that no encoding
// note of an earlier round stays with it.
void placeFile(const QString& path, const Input& in)
{
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    if (in.choice & 8)
        return;
    const FileDescriptor fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    const bool written = fd && ::write(fd.get(), in.file.constData(), size_t(in.file.size())) == in.file.size();
    if (!written)
        fuzzFailure(QStringLiteral("cannot write ") + path);
}

// What reading gives, the way a program would look: the lists of names and
// every key's string, read by name.
struct Snapshot {
    QString sectionList;
    QStringList sections;     // first spelling of each distinct name
    QStringList keyLists;     // per section
    QList<QStringList> keys;  // per section
    QList<QStringList> values;
};

// No section lists the sections, no key the section's keys.
QString readList(const ProfileText& section, const QString& path)
{
    QString buffer;
    GetPrivateProfileString(section, std::nullopt, std::nullopt, buffer, bigBuffer, path);
    return buffer;
}

QStringList splitList(const QString& list)
{
    QStringList names = list.split(QChar(0));
    names.removeLast();  // after the final NUL
    if (!names.isEmpty())
        names.removeLast();
    return names;
}

QString joinList(const QStringList& names)
{
    QString list;
    for (const QString& name : names)
        list += name + QChar(0);
    return list + QChar(0);
}

// Reads with no section list nothing, as the old desktop's did: the file's
// own parse lists them.
QString readSectionList(const QString& path)
{
    FileContents contents = readWholeFile(path);
    if (contents.status != ReadStatus::Ok)
        return joinList({});
    return joinList(IniDocument(std::move(contents.bytes), contents.note).sectionNames());
}

QString readValue(const QString& section, const QString& key, const QString& path)
{
    QString buffer;
    GetPrivateProfileString(section, key, absent, buffer, bigBuffer, path);
    return buffer;
}

bool sameName(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (fold(x) != fold(y))
            return false;
    }
    return true;
}

qsizetype indexOfName(const QStringList& names, const QString& name)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (sameName(names[i], name))
            return i;
    }
    return -1;
}

Snapshot snapshot(const QString& path)
{
    Snapshot s;
    s.sectionList = readSectionList(path);
    for (const QString& section : splitList(s.sectionList)) {
        if (indexOfName(s.sections, section) >= 0)
            continue;
        s.sections.append(section);
        s.keyLists.append(readList(section, path));
        s.keys.append(splitList(s.keyLists.back()));
        QStringList values;
        for (const QString& key : s.keys.back())
            values.append(readValue(section, key, path));
        s.values.append(values);
    }
    return s;
}

QString withoutBlanksAround(QString text)
{
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove(0, 1);
    return text;
}

// What a read of the written value gives: blanks around it dropped, one pair
// of matching quotes removed.
QString expectedRead(const QString& value)
{
    const qsizetype nul = value.indexOf(QChar(0));
    const QString v = withoutBlanksAround(nul < 0 ? value : value.left(nul));
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == u'"' || v.front() == u'\''))
        return v.mid(1, v.size() - 2);
    return v;
}

QString respelled(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        if (c.unicode() < 0x80 && c.isLetter())
            c = c.isUpper() ? c.toLower() : c.toUpper();
    }
    return QStringLiteral(" \t") + out + QStringLiteral(" ");
}

QString pick(const QStringList& names, unsigned index, const QString& fallback)
{
    return names.isEmpty() ? fallback : names[qsizetype(index % unsigned(names.size()))];
}

struct Write {
    ProfileText section;
    ProfileText key;
    ProfileText value;
};

enum Form : unsigned { WriteValue, DeleteKey, DeleteSection, NoSection };

Write chooseWrite(const Input& in, const Snapshot& before)
{
    const bool cp932 = in.choice & 4;
    QString section = decodeField(in.section, cp932);
    QString key = decodeField(in.key, cp932);
    const unsigned mode = in.choice & 3;
    if (mode >= 1 && !before.sections.isEmpty()) {
        const qsizetype s = qsizetype((in.index & 15) % unsigned(before.sections.size()));
        section = before.sections[s];
        if (mode >= 2)
            key = pick(before.keys[s], in.index >> 4, key);
    }
    if (mode == 3) {
        section = respelled(section);
        key = respelled(key);
    }
    Write w{section, key, decodeField(in.value, cp932)};
    switch (Form((in.choice >> 4) & 3)) {
    case WriteValue:
        break;
    case DeleteKey:
        w.value = std::nullopt;
        break;
    case DeleteSection:
        w.key = std::nullopt;
        break;
    case NoSection:
        w.section = std::nullopt;
        break;
    }
    return w;
}

QString quoted(const ProfileText& given)
{
    if (!given)
        return QStringLiteral("<none>");
    const QString& text = *given;
    QString out;
    for (QChar c : text)
        out += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
    return QLatin1Char('"') + out + QLatin1Char('"');
}

[[noreturn]] void fail(const char* what, const Write& w, const QString& detail)
{
    fuzzFailure(QStringLiteral("%1\n  write section %2 key %3 value %4\n  %5")
                    .arg(QLatin1String(what), quoted(w.section), quoted(w.key), quoted(w.value), detail));
}

// The written key reads as written; the names listed are those of before,
// with the new section or key (if any) at the end of its list.
void checkWritten(const Write& w, const Snapshot& before, const Snapshot& after, const QString& path)
{
    const QString section = withoutBlanksAround(*w.section);
    const QString key = withoutBlanksAround(*w.key);
    const QString got = readValue(*w.section, *w.key, path);
    if (got != expectedRead(*w.value))
        fail("the written key reads otherwise", w, quoted(got) + QStringLiteral(" read back"));

    const qsizetype s = indexOfName(before.sections, section);
    const QString sectionList =
        s < 0 ? before.sectionList.chopped(1) + section + QChar(0) + QChar(0) : before.sectionList;
    if (after.sectionList != sectionList)
        fail("the sections moved", w,
             quoted(before.sectionList) + QStringLiteral(" became ") + quoted(after.sectionList));
    const qsizetype a = indexOfName(after.sections, section);
    const QString keyListBefore = s < 0 ? QString(QChar(0)) : before.keyLists[s];
    const bool keyExisted = s >= 0 && indexOfName(before.keys[s], key) >= 0;
    const QString keyList = keyExisted ? keyListBefore : keyListBefore.chopped(1) + key + QChar(0) + QChar(0);
    if (a < 0 || after.keyLists[a] != keyList)
        fail("the keys moved", w,
             quoted(keyListBefore) + QStringLiteral(" became ") + quoted(a < 0 ? QString() : after.keyLists[a]));
}

QStringList withoutName(const QStringList& names, const QString& name)
{
    QStringList out;
    for (const QString& n : names) {
        if (!sameName(n, name))
            out.append(n);
    }
    return out;
}

// The deleted key or section is gone from its list and reads as absent; the
// other lists are as before (a section losing its last key keeps its header).
void checkDeleted(const Write& w, const Snapshot& before, const Snapshot& after, const QString& path)
{
    const QString section = withoutBlanksAround(*w.section);
    const qsizetype s = indexOfName(before.sections, section);
    const bool sectionGoes = !w.key;
    const QString sectionList =
        sectionGoes ? joinList(withoutName(splitList(before.sectionList), section)) : before.sectionList;
    if (after.sectionList != sectionList)
        fail("the sections moved", w,
             quoted(before.sectionList) + QStringLiteral(" became ") + quoted(after.sectionList));
    const QString keyList =
        sectionGoes || s < 0 ? QString(QChar(0)) : joinList(withoutName(before.keys[s], withoutBlanksAround(*w.key)));
    const QString keyListAfter = readList(*w.section, path);
    if (keyListAfter != keyList)
        fail("the keys moved", w,
             quoted(keyList) + QStringLiteral(" expected, ") + quoted(keyListAfter) + QStringLiteral(" listed"));
    if (w.key && readValue(*w.section, *w.key, path) != absent)
        fail("the deleted key still reads", w, quoted(readValue(*w.section, *w.key, path)));
}

// Whether the write deletes nothing that was there.
bool deletesNothing(const Write& w, const Snapshot& before)
{
    const qsizetype s = indexOfName(before.sections, withoutBlanksAround(*w.section));
    return s < 0 || (w.key && indexOfName(before.keys[s], withoutBlanksAround(*w.key)) < 0);
}

// Every key but the written or deleted ones reads as before.
void checkOthers(const Write& w, const Snapshot& before, const QString& path)
{
    for (qsizetype s = 0; s < before.sections.size(); ++s) {
        const bool writtenSection = sameName(before.sections[s], withoutBlanksAround(*w.section));
        for (qsizetype k = 0; k < before.keys[s].size(); ++k) {
            if (writtenSection && (!w.key || sameName(before.keys[s][k], withoutBlanksAround(*w.key))))
                continue;
            const QString now = readValue(before.sections[s], before.keys[s][k], path);
            if (now != before.values[s][k])
                fail("another key reads otherwise", w,
                     QStringLiteral("[%1] %2: ").arg(before.sections[s], before.keys[s][k]) +
                         quoted(before.values[s][k]) + QStringLiteral(" became ") + quoted(now));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Input in = splitInput(data, size);
    const QString path = dataPath();
    placeFile(path, in);
    const QByteArray bytesBefore = fileBytes(path);
    const Snapshot before = snapshot(path);
    const Write w = chooseWrite(in, before);

    const int result = WritePrivateProfileString(w.section, w.key, w.value, path);
    if (result == 0) {
        if (fileBytes(path) != bytesBefore)
            fail("a failed write changed the file", w, QString());
        return 0;
    }
    if (result != 1)
        fail("the write returned neither 0 nor 1", w, QString::number(result));
    if (!w.section)
        fail("a write with no section succeeded", w, QString());
    const bool deletion = !w.key || !w.value;
    if (deletion && deletesNothing(w, before) && fileBytes(path) != bytesBefore)
        fail("deleting nothing changed the file", w, QString());
    const Snapshot after = snapshot(path);
    deletion ? checkDeleted(w, before, after, path) : checkWritten(w, before, after, path);
    checkOthers(w, before, path);
    return 0;
}
