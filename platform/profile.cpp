/*
 * Reads and edits INI-style profile files behind calls that take section, key and file name. Reads
 * go through readDocument, which parses the file anew on each call, and then yield a text, a
 * number or a list of names. Writes go through editFile, which edits the document in memory under
 * a directory lock and replaces the file only when the result reads back correctly. Both ways
 * share profilePath to find the file and writeObserver, which is told of reads and writes.
 */
#include "profile.h"

#include "filesystem.h"
#include "inifile.h"
#include "windowsdirectory.h"

#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <optional>

namespace {

const QString winIniName = QStringLiteral("WIN.INI");
// Null when nobody listens; the pointer is only borrowed.
ProfileWriteObserver* writeObserver = nullptr;

bool isBareName(const QString& fileName)
{
    return !fileName.contains(QLatin1Char('/'));
}

// A bare name is looked up in the Windows directory; any other is split into its absolute
// directory and file name, so a relative path counts from the current directory.
QString profilePath(const QString& fileName)
{
    if (isBareName(fileName))
        return findFileIgnoringCase(windowsDirectoryPath(), fileName);
    const QFileInfo info(fileName);
    return findFileIgnoringCase(info.absolutePath(), info.fileName());
}

std::optional<IniDocument> readDocument(const QString& section, const QString& key, const QString& fileName)
{
    // Told before any check, so the observer also hears of reads that then find no file.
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

// No section lists the sections, no key the section's keys.
QStringList readNames(const QString& section, const QString& key, const QString& fileName)
{
    const std::optional<IniDocument> document = readDocument(section, key, fileName);
    if (!document)
        return {};
    // Null and empty differ here: a null section asks for the section names, while an empty one is
    // looked up as a section.
    return section.isNull() ? document->sectionNames() : document->keyNames(section);
}

// Takes off one matching pair at most: 'a' gives a, while "a' stays whole. The size check keeps a
// lone quote from counting as both ends.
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

// Names, each ended by a NUL, then a final NUL; a list too long for the
// buffer is cut to size - 2 characters and still ends in two NULs. The count
// leaves out the final NUL (both, when cut).
int copyNames(const QStringList& names, QString& buffer, int size)
{
    QString list;
    for (const QString& name : names)
        list += name + QChar(0);
    // For "ab" and "c" the list holds 5 characters. Size 6 takes it whole with the final NUL and
    // returns 5; size 5 cuts it to "ab" and its NUL, adds two more NULs and returns 3.
    if (list.size() < size) {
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
        // Held at 2147483648 in each round, so a long run of digits cannot overflow. That is one
        // more than INT_MAX, so that INT_MIN can still be reached with a minus sign; without one
        // the result is cut to INT_MAX.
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
// a bracket or '=' in a name) is refused rather than written.
bool isWritable(const QString& section, const QString& key, const QString& value)
{
    const QLatin1StringView breaks("\r\n", 2);
    // The length is given because the NUL is one of the characters looked for. Values need no such
    // check, as valueToWrite has already cut them at their first NUL.
    const QLatin1StringView nameBreaks("\r\n\0", 3);
    if (section.isEmpty() || containsAny(section, nameBreaks) || section.contains(QLatin1Char(']')))
        return false;
    if (key.isEmpty() || containsAny(key, nameBreaks) || key.contains(QLatin1Char('=')) ||
        key.startsWith(QLatin1Char('[')) || key.startsWith(QLatin1Char(';')))
        return false;
    return !containsAny(value, breaks);
}

// The value as a C string holds it: up to its first NUL, trailing blanks dropped.
QString valueToWrite(const QString& value)
{
    QString v = bufferText(value);
    while (!v.isEmpty() && (v.back() == QLatin1Char(' ') || v.back() == QLatin1Char('\t')))
        v.chop(1);
    return v;
}

// The edited file reads the key as written (in the encoding the edit was made
// in, which its note keeps); anything else is a fault the file must not see.
bool readsBackAsWritten(const QByteArray& edited, const QByteArray& note, const QString& section, const QString& key,
                        const QString& value)
{
    return IniDocument(edited, note).rawValue(section, key) == trimBlanks(value);
}

// Returns 1 when the file holds the value afterwards, 0 when the edit is refused or fails. A null
// or empty section or key is refused, so nothing is deleted this way.
int editFile(const QString& section, const QString& key, const QString& value, const QString& fileName)
{
    const QString s = trimBlanks(section);
    const QString k = trimBlanks(key);
    const QString v = valueToWrite(value);
    if (fileName.isEmpty() || !isWritable(s, k, v))
        return 0;
    if (isBareName(fileName) && !ensureWindowsDirectory())
        return 0;
    // Links are followed first, so that the lock, the read and the replacement all concern the
    // file itself and not a link to it.
    const QString path = resolveSymlinks(profilePath(fileName));
    // Held until return, since reading, editing and replacing must be one step for writers that
    // take the same lock.
    const DirectoryLock lock(QFileInfo(path).absolutePath());
    if (!lock.isLocked())
        return 0;
    removeStaleTemporaries(path, lock);
    FileContents contents = readWholeFile(path);
    // Only a failed read stops the edit, whereas readDocument gives up on any status but Ok.
    if (contents.status == ReadStatus::Failed || !mayWriteFile(path))
        return 0;
    const IniDocument document(std::move(contents.bytes), contents.note);
    QByteArray edited;
    switch (document.setValue(s, k, v, edited)) {
    case IniDocument::Edit::Unchanged:
        return 1;
    case IniDocument::Edit::Unencodable:
        return 0;
    case IniDocument::Edit::Changed:
        break;
    }
    const QByteArray note = iniEncodingNote(edited, document.encoding());
    if (!readsBackAsWritten(edited, note, s, k, v))
        return 0;
    return replaceFileAtomically(path, edited, note) ? 1 : 0;
}

// The observer is told after editFile has returned, of refused writes too, and gets the caller's
// strings untrimmed along with the result.
int writeValue(const QString& section, const QString& key, const QString& value, const QString& fileName)
{
    const int result = editFile(section, key, value, fileName);
    if (writeObserver)
        writeObserver->written({fileName, section, key, value, result});
    return result;
}

// A size of 0 or less returns at once, leaving the buffer alone and the file unread. Otherwise one
// place is kept for the closing NUL: "hello" with size 4 gives "hel" and returns 3. Quotes come
// off a stored value but not off the default.
int copyString(const QString& section, const QString& key, const QString& defaultText, QString& buffer, int size,
               const QString& fileName)
{
    if (size <= 0)
        return 0;
    if (section.isNull() || key.isNull())
        return copyNames(readNames(section, key, fileName), buffer, size);
    const std::optional<QString> raw = readRawValue(section, key, fileName);
    buffer = cutTo(raw ? withoutQuotes(*raw) : defaultText, size - 1);
    return int(buffer.size());
}

// The default stands in only for a missing value; one that is there but has no leading digits
// gives 0.
int readInt(const QString& section, const QString& key, int defaultValue, const QString& fileName)
{
    const std::optional<QString> raw = readRawValue(section, key, fileName);
    return raw ? parseProfileInt(*raw) : defaultValue;
}

}  // namespace

int GetProfileString(const QString& section, const QString& key, const QString& defaultText, QString& buffer, int size)
{
    return copyString(section, key, defaultText, buffer, size, winIniName);
}

int GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultText, QString& buffer,
                            int size, const QString& fileName)
{
    return copyString(section, key, defaultText, buffer, size, fileName);
}

int GetProfileInt(const QString& section, const QString& key, int defaultValue)
{
    return readInt(section, key, defaultValue, winIniName);
}

int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue, const QString& fileName)
{
    return readInt(section, key, defaultValue, fileName);
}

int WriteProfileString(const QString& section, const QString& key, const QString& value)
{
    return writeValue(section, key, value, winIniName);
}

int WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& fileName)
{
    return writeValue(section, key, value, fileName);
}

// Text without a NUL comes back whole; of a name list only the first name is left.
QString bufferText(const QString& buffer)
{
    const qsizetype nul = buffer.indexOf(QChar(0));
    return nul < 0 ? buffer : buffer.left(nul);
}

// Null turns the reports off. The observer must outlive its use here or be replaced first.
void setProfileWriteObserver(ProfileWriteObserver* observer)
{
    writeObserver = observer;
}
