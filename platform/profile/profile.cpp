// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/profile.h"

#include "platform/expected.h"
#include "platform/filesystem.h"
#include "platform/profile/inifile.h"
#include "platform/windowsdirectory.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <optional>

namespace {

const QString winIniName = QStringLiteral("WIN.INI");
ProfileWriteObserver* writeObserver = nullptr;

bool isBareName(const QString& fileName)
{
    return !fileName.contains(QLatin1Char('/'));
}

QString profilePath(const QString& fileName)
{
    if (isBareName(fileName))
        return findFileIgnoringCase(windowsDirectoryPath(), fileName);
    const QFileInfo info(fileName);
    return findFileIgnoringCase(info.absolutePath(), info.fileName());
}

std::optional<IniDocument> readDocument(const ProfileText& section, const ProfileText& key, const QString& fileName)
{
    if (writeObserver)
        writeObserver->read(fileName, section, key);
    if (fileName.isEmpty())
        return std::nullopt;
    FileContents contents = readWholeFile(profilePath(fileName));
    if (contents.status != ReadStatus::Ok)
        return std::nullopt;
    return IniDocument(std::move(contents.bytes), contents.note);
}

std::optional<QString> readRawValue(const QString& section, const QString& key, const QString& fileName)
{
    const std::optional<IniDocument> document = readDocument(section, key, fileName);
    return document ? document->rawValue(section, key) : std::nullopt;
}

QStringList readKeyNames(const QString& section, const QString& fileName)
{
    const std::optional<IniDocument> document = readDocument(section, ProfileText(), fileName);
    return document ? document->keyNames(section) : QStringList();
}

QString withoutQuotes(const QString& value)
{
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        return value.mid(1, value.size() - 2);
    return value;
}

// Cuts to `room` characters, never between the halves of a surrogate pair.
QString cutTo(QString text, qsizetype room)
{
    if (text.size() > room) {
        qsizetype n = std::max<qsizetype>(room, 0);
        if (n > 0 && text[n - 1].isHighSurrogate())
            --n;
        text.truncate(n);
    }
    return text;
}

// Names, each ended by a NUL, then a final NUL. The list is whole only when it
// and its final NUL fit in size - 1 characters, as the old desktop counted
// (an exact fill is too small); otherwise it is cut to size - 2 characters and
// still ends in two NULs. The count leaves out the final NUL (both, when cut).
int copyNames(const QStringList& names, QString& buffer, int size)
{
    QString list;
    for (const QString& name : names)
        list += name + QChar(0);
    if (list.size() + 1 < size) {
        buffer = list + QChar(0);
        return int(list.size());
    }
    buffer = cutTo(list, size - 2);
    const int count = int(buffer.size());
    buffer += QString(std::min(size, 2), QChar(0));
    return count;
}

// Optional '-', then decimal digits up to the first non-digit; saturates.
int parseProfileInt(const QString& raw)
{
    qsizetype p = 0;
    const bool negative = p < raw.size() && raw[p] == QLatin1Char('-');
    if (negative)
        ++p;
    long long magnitude = 0;
    for (; p < raw.size() && raw[p] >= QLatin1Char('0') && raw[p] <= QLatin1Char('9'); ++p) {
        magnitude = magnitude * 10 + (raw[p].unicode() - '0');
        if (magnitude > 1LL + INT_MAX)
            magnitude = 1LL + INT_MAX;
    }
    if (negative)
        return int(std::max(-magnitude, (long long)INT_MIN));
    return int(std::min(magnitude, (long long)INT_MAX));
}

bool containsAny(const QString& text, QLatin1StringView chars)
{
    for (QChar c : chars) {
        if (text.contains(c))
            return true;
    }
    return false;
}

// A name or value that would change the file's structure (a line break, or
// a bracket or '=' in a name) is refused rather than written, and so is a
// write with no section. Deletions are held to the same names. The reason,
// or nothing when the write may go ahead.
QString unwritableReason(const ProfileText& section, const ProfileText& key, const ProfileText& value)
{
    const QLatin1StringView breaks("\r\n", 2);
    const QLatin1StringView nameBreaks("\r\n\0", 3);
    if (!section)
        return QStringLiteral("no section named");
    if (section->isEmpty() || containsAny(*section, nameBreaks) || section->contains(QLatin1Char(']')))
        return QStringLiteral("\"%1\" cannot be a section name").arg(*section);
    if (key && (key->isEmpty() || containsAny(*key, nameBreaks) || key->contains(QLatin1Char('=')) ||
                key->startsWith(QLatin1Char('[')) || key->startsWith(QLatin1Char(';'))))
        return QStringLiteral("\"%1\" cannot be a key name").arg(*key);
    if (value && containsAny(*value, breaks))
        return QStringLiteral("the value holds a line break");
    return {};
}

QString withoutTrailingBlanks(QString text)
{
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('\t')))
        text.chop(1);
    return text;
}

// The value as a C string holds it: up to its first NUL, trailing blanks dropped.
ProfileText valueToWrite(const ProfileText& value)
{
    return value ? ProfileText(withoutTrailingBlanks(bufferText(*value))) : std::nullopt;
}

ProfileText trimmedName(const ProfileText& name)
{
    return name ? ProfileText(trimBlanks(*name)) : std::nullopt;
}

// The edit a write asks for: no key deletes the section, no value the key.
IniDocument::Edit editDocument(const IniDocument& document, const QString& section, const ProfileText& key,
                               const ProfileText& value, QByteArray& out)
{
    if (!key)
        return document.deleteSection(section, out);
    if (!value)
        return document.deleteKey(section, *key, out);
    return document.setValue(section, *key, *value, out);
}

// The edited file reads the key as written, or a deleted key or section as
// absent (in the encoding the edit was made in, which its note keeps);
// anything else is a fault the file must not see.
bool readsBackAsWritten(const QByteArray& edited, const QByteArray& note, const QString& section,
                        const ProfileText& key, const ProfileText& value)
{
    const IniDocument document(edited, note);
    if (!key)
        return !document.hasSection(section);
    const std::optional<QString> stored = document.rawValue(section, *key);
    return value ? stored == trimBlanks(*value) : !stored;
}

Unexpected<QString> refusedIn(const QString& path, const QString& reason)
{
    return Unexpected(QStringLiteral("%1: %2").arg(path, reason));
}

QString encodingName(IniEncoding encoding)
{
    return encoding == IniEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("code page 932 (Shift-JIS)");
}

// Under the lock on its directory: reads the file, edits it in memory, and
// replaces it only when the edit reads back as asked.
Result<> editLockedFile(const QString& path, const QString& section, const ProfileText& key, const ProfileText& value)
{
    FileContents contents = readWholeFile(path);
    if (contents.status == ReadStatus::Failed)
        return refusedIn(path, contents.reason);
    if (const QString refusal = writeRefusal(path); !refusal.isEmpty())
        return refusedIn(path, refusal);
    const IniDocument document(std::move(contents.bytes), contents.note);
    QByteArray edited;
    switch (editDocument(document, section, key, value, edited)) {
    case IniDocument::Edit::Unchanged:
        return {};
    case IniDocument::Edit::Unencodable:
        if (document.encoding() == IniEncoding::Utf16)
            return refusedIn(path, QStringLiteral("the file is UTF-16, which Kelvo reads but never writes"));
        return refusedIn(
            path,
            QStringLiteral("the file's encoding, %1, cannot hold the text").arg(encodingName(document.encoding())));
    case IniDocument::Edit::Changed:
        break;
    }
    const QByteArray note = iniEncodingNote(edited, document.encoding());
    if (!readsBackAsWritten(edited, note, section, key, value))
        return refusedIn(path, QStringLiteral("the edited file would not read back as written"));
    if (Result<> replaced = replaceFileAtomically(path, edited, note); !replaced)
        return refusedIn(path, replaced.error());
    return {};
}

Result<> editFile(const ProfileText& section, const ProfileText& key, const ProfileText& value, const QString& fileName)
{
    const ProfileText s = trimmedName(section);
    const ProfileText k = trimmedName(key);
    const ProfileText v = k ? valueToWrite(value) : std::nullopt;  // a section deletion has no value
    if (fileName.isEmpty())
        return Unexpected(QStringLiteral("no profile file named"));
    if (QString why = unwritableReason(s, k, v); !why.isEmpty())
        return Unexpected(why);
    if (isBareName(fileName)) {
        if (const Result<> windows = ensureWindowsDirectory(); !windows)
            return Unexpected(QStringLiteral("cannot make the Windows directory: ") + windows.error());
    }
    const Result<QString> target = writeTarget(profilePath(fileName));
    if (!target)
        return refusedIn(profilePath(fileName), target.error());
    const QString& path = *target;
    const DirectoryLock lock(QFileInfo(path).absolutePath());
    if (!lock.isLocked())
        return Unexpected(lock.reason());
    removeStaleTemporaries(path, lock);
    return editLockedFile(path, *s, k, v);
}

ProfileWrite writeValue(const ProfileText& section, const ProfileText& key, const ProfileText& value,
                        const QString& fileName)
{
    const Result<> outcome = editFile(section, key, value, fileName);
    const ProfileWrite write{fileName, section, key, value, outcome ? 1 : 0, outcome.error_or(QString())};
    if (writeObserver)
        writeObserver->written(write);
    return write;
}

int copyString(const ProfileText& section, const ProfileText& key, const ProfileText& defaultText, QString& buffer,
               int size, const QString& fileName)
{
    if (size <= 0)
        return 0;
    // With no section the old desktop copied nothing: it listed no sections.
    if (!section)
        return 0;
    if (!key)
        return copyNames(readKeyNames(*section, fileName), buffer, size);
    const std::optional<QString> raw = readRawValue(*section, *key, fileName);
    buffer = cutTo(raw ? withoutQuotes(*raw) : withoutTrailingBlanks(defaultText.value_or(QString())), size - 1);
    return int(buffer.size());
}

int readInt(const ProfileText& section, const ProfileText& key, int defaultValue, const QString& fileName)
{
    if (!section || !key)
        return defaultValue;
    const std::optional<QString> raw = readRawValue(*section, *key, fileName);
    return raw ? parseProfileInt(*raw) : defaultValue;
}

}  // namespace

int GetProfileString(const ProfileText& section, const ProfileText& key, const ProfileText& defaultText,
                     QString& buffer, int size)
{
    return copyString(section, key, defaultText, buffer, size, winIniName);
}

int GetPrivateProfileString(const ProfileText& section, const ProfileText& key, const ProfileText& defaultText,
                            QString& buffer, int size, const QString& fileName)
{
    return copyString(section, key, defaultText, buffer, size, fileName);
}

int GetProfileInt(const ProfileText& section, const ProfileText& key, int defaultValue)
{
    return readInt(section, key, defaultValue, winIniName);
}

int GetPrivateProfileInt(const ProfileText& section, const ProfileText& key, int defaultValue, const QString& fileName)
{
    return readInt(section, key, defaultValue, fileName);
}

int WriteProfileString(const ProfileText& section, const ProfileText& key, const ProfileText& value)
{
    return writeValue(section, key, value, winIniName).result;
}

int WritePrivateProfileString(const ProfileText& section, const ProfileText& key, const ProfileText& value,
                              const QString& fileName)
{
    return writeValue(section, key, value, fileName).result;
}

ProfileWrite writePrivateProfileStringWithReason(const ProfileText& section, const ProfileText& key,
                                                 const ProfileText& value, const QString& fileName)
{
    return writeValue(section, key, value, fileName);
}

QString bufferText(const QString& buffer)
{
    const qsizetype nul = buffer.indexOf(QChar(0));
    return nul < 0 ? buffer : buffer.left(nul);
}

void setProfileWriteObserver(ProfileWriteObserver* observer)
{
    writeObserver = observer;
}
