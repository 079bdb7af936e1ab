// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/inifile.h"

#include "platform/asciicase.h"

#include <algorithm>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The QChar form serves decoded text, the char form above raw file bytes. Both must accept the
// same two characters, or names trimmed after decoding would disagree with offsets found by
// scanning bytes.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

}  // namespace

// Moves two indexes inwards and copies what lies between them. Text made of blanks alone ends with
// begin == end and gives an empty string.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The encoding is detected from bytes_, not from the moved-from parameter, so bytes_ has to be
// initialised first, which means declared before encoding_ in the class.
IniDocument::IniDocument(QByteArray bytes, QByteArrayView note)
    : bytes_(std::move(bytes)), encoding_(detectIniEncoding(bytes_, note))
{
    // encoding_ stays Utf16 although the bytes are now UTF-8. decodeIniText reads anything but
    // Cp932 as UTF-8, so reads work, while the write methods still see Utf16 and refuse.
    if (encoding_ == IniEncoding::Utf16)
        bytes_ = utf16ToUtf8(bytes_);
}

// Gives offsets into bytes_: the text is [begin, end), and next is where the following line
// starts. For "a\r\nb" the line at 0 is {0, 1, 3}. A last line with no ending has next == end,
// which withLineAfter and lineEnding test for. From any begin below the size, next is greater than
// begin, so loops over the lines advance.
IniDocument::Line IniDocument::lineAt(qsizetype begin) const
{
    // Line endings are LF, CR LF or a lone CR; none of these bytes can be the
    // second byte of a double-byte character, so a byte scan is safe.
    const char* data = bytes_.constData();
    const qsizetype size = bytes_.size();
    qsizetype end = begin;
    while (end < size && data[end] != '\n' && data[end] != '\r')
        ++end;
    qsizetype next = end;
    if (next < size && data[next] == '\r')
        ++next;
    if (next < size && data[next] == '\n' && (next == end || data[end] == '\r'))
        ++next;
    return {begin, end, next};
}

// Returns the trimmed text between the first '[' and ']', ignoring what follows: "[ Fonts ] x"
// gives "Fonts". "[]" is a header with an empty name, while a line with no ']' is no header, and
// keyName refuses it too because of its '['.
std::optional<QString> IniDocument::sectionName(const Line& line) const
{
    qsizetype p = line.begin;
    while (p < line.end && isBlank(bytes_[p]))
        ++p;
    if (p == line.end || bytes_[p] != '[')
        return std::nullopt;
    // Decoded before the search because ']' (0x5D) can be the second byte of a code page 932
    // character; a byte search could cut a name in the middle of one.
    const QString text = decodeIniText(QByteArrayView(bytes_).sliced(p + 1, line.end - p - 1), encoding_);
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return trimBlanks(text.left(close));
}

qsizetype IniDocument::firstLine() const
{
    // A byte-order mark belongs to no line; the first section header follows it.
    return bytes_.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

// Comments, headers, lines without '=' and lines with nothing before it are not key lines. In "
// Size = 12" the name starts at 2 and '=' is at 7.
std::optional<IniDocument::KeyName> IniDocument::keyName(const Line& line) const
{
    qsizetype p = line.begin;
    while (p < line.end && isBlank(bytes_[p]))
        ++p;
    if (p == line.end || bytes_[p] == ';' || bytes_[p] == '[')
        return std::nullopt;
    // '=' is never the second byte of a double-byte character.
    const QByteArrayView view(bytes_);
    const qsizetype eq = view.sliced(p, line.end - p).indexOf('=');
    if (eq < 0)
        return std::nullopt;
    QString name = trimBlanks(decodeIniText(view.sliced(p, eq), encoding_));
    if (name.isEmpty())
        return std::nullopt;
    // eq counts from p, so p is added back to give an offset into bytes_, as valueOf expects.
    return KeyName{p, p + eq, std::move(name)};
}

// Narrows the value to the bytes between the blanks around it: for "  Size = 12", with '=' at 7,
// the range is 9 to 11. A value that is empty or all blanks gives an empty range at the line's
// end. Quotes stay inside the range.
IniDocument::KeyLine IniDocument::valueOf(const Line& line, qsizetype equals) const
{
    qsizetype vb = equals + 1;
    while (vb < line.end && isBlank(bytes_[vb]))
        ++vb;
    qsizetype ve = line.end;
    // Stepping back bytewise cannot split a character: neither space nor tab occurs as a later
    // byte in UTF-8 or code page 932.
    while (ve > vb && isBlank(bytes_[ve - 1]))
        --ve;
    return KeyLine{line, vb, ve};
}

// Records every key line as the last one so far, but only the first match as the key. The last key
// line tells setValue where a new key belongs.
void IniDocument::noteSectionLine(const Line& line, const QString& wantedKey, SectionScan& result) const
{
    const std::optional<KeyName> lineKey = keyName(line);
    if (!lineKey)
        return;
    result.lastKeyLine = line;
    if (!result.key && asciiEqualIgnoringCase(lineKey->name, wantedKey))
        result.key = valueOf(line, lineKey->equals);
}

// Looks only in the first section that matches. Any later header ends it, even one of the same
// name, so a key found only in a repeated section counts as absent.
IniDocument::SectionScan IniDocument::scan(const QString& section, const QString& key) const
{
    SectionScan result;
    const QString wantedSection = trimBlanks(section);
    const QString wantedKey = trimBlanks(key);
    for (qsizetype pos = firstLine(); pos < bytes_.size();) {
        const Line line = lineAt(pos);
        pos = line.next;
        if (const std::optional<QString> name = sectionName(line)) {
            if (result.found)
                break;  // the section we wanted has ended
            if (asciiEqualIgnoringCase(*name, wantedSection)) {
                result.found = true;
                result.header = line;
            }
        } else if (result.found) {
            noteSectionLine(line, wantedKey, result);
        }
    }
    return result;
}

QList<IniDocument::Line> IniDocument::lines() const
{
    QList<Line> all;
    // The step reads all.back(), which the body has just appended, so the list is never empty
    // there.
    for (qsizetype pos = firstLine(); pos < bytes_.size(); pos = all.back().next)
        all.append(lineAt(pos));
    return all;
}

// Names come in file order, and a section that appears twice is listed twice.
QStringList IniDocument::sectionNames() const
{
    QStringList names;
    for (const Line& line : lines()) {
        if (std::optional<QString> name = sectionName(line))
            names.append(std::move(*name));
    }
    return names;
}

// Covers the same lines as scan, the first matching section only, but keeps every key, repeated
// names included.
QList<IniDocument::SectionKey> IniDocument::sectionKeys(const QString& section) const
{
    const QString wanted = trimBlanks(section);
    QList<SectionKey> keys;
    bool inSection = false;
    for (const Line& line : lines()) {
        if (const std::optional<QString> name = sectionName(line)) {
            if (inSection)
                break;
            inSection = asciiEqualIgnoringCase(*name, wanted);
        } else if (inSection) {
            if (std::optional<KeyName> key = keyName(line))
                keys.append({line, std::move(key->name)});
        }
    }
    return keys;
}

QStringList IniDocument::keyNames(const QString& section) const
{
    QStringList names;
    for (SectionKey& key : sectionKeys(section))
        names.append(std::move(key.name));
    return names;
}

bool IniDocument::hasSection(const QString& section) const
{
    const QString wanted = trimBlanks(section);
    const QStringList names = sectionNames();
    return std::any_of(names.cbegin(), names.cend(),
                       [&](const QString& name) { return asciiEqualIgnoringCase(name, wanted); });
}

// nullopt means the key is absent; a key with nothing after '=' gives an empty string. Quotes are
// left in place.
std::optional<QString> IniDocument::rawValue(const QString& section, const QString& key) const
{
    const SectionScan s = scan(section, key);
    if (!s.key)
        return std::nullopt;
    return decodeIniText(QByteArrayView(bytes_).sliced(s.key->valueBegin, s.key->valueEnd - s.key->valueBegin),
                         encoding_);
}

// New lines copy the ending of the file's first line, so a CR LF file stays one. An empty file, or
// a single line without an ending, gets LF.
QByteArray IniDocument::lineEnding() const
{
    const Line first = lineAt(0);
    if (first.next > first.end)
        return bytes_.mid(first.end, first.next - first.end);
    return QByteArrayLiteral("\n");
}

bool IniDocument::endsWithBlankLine() const
{
    // The file ends with a line ending; look at the line before it.
    qsizetype end = bytes_.size();
    if (end > 0 && bytes_[end - 1] == '\n')
        --end;
    if (end > 0 && bytes_[end - 1] == '\r')
        --end;
    // With the final line ending stripped, this finds the start of the last line. "a=1\n" leaves
    // "a=1", which is not blank; "a=1\n\n" leaves an empty line, which is.
    qsizetype begin = end;
    while (begin > 0 && bytes_[begin - 1] != '\n' && bytes_[begin - 1] != '\r')
        --begin;
    for (qsizetype p = begin; p < end; ++p) {
        if (!isBlank(bytes_[p]))
            return false;
    }
    return true;
}

// Compares encoded bytes, and leaves `out` untouched when they are equal.
IniDocument::Edit IniDocument::replaceValue(const KeyLine& key, const QByteArray& value, QByteArray& out) const
{
    if (QByteArrayView(bytes_).sliced(key.valueBegin, key.valueEnd - key.valueBegin) == value)
        return Edit::Unchanged;
    // The tail resumes at the line's end, not the value's: the key's spelling and the blanks after
    // '=' survive, but blanks after the old value go. "Size = 12  " set to 40 becomes "Size = 40".
    out = bytes_.left(key.valueBegin) + value + bytes_.mid(key.line.end);
    return Edit::Changed;
}

// keyLine brings its own line ending. If `after` is the file's last line and has none, one is put
// in first, or the new key would run on from its text.
QByteArray IniDocument::withLineAfter(const Line& after, const QByteArray& keyLine) const
{
    const bool terminated = after.next > after.end;
    // A lone CR before the LF of a blank line that follows would join it.
    const bool joinsNext = keyLine.endsWith('\r') && after.next < bytes_.size() && bytes_[after.next] == '\n';
    return bytes_.left(after.next) + (terminated ? QByteArray() : lineEnding()) + keyLine +
           (joinsNext ? QByteArray("\n") : QByteArray()) + bytes_.mid(after.next);
}

// Sets the new section apart with one blank line: "a=1" gains two line endings, "a=1\n" one and
// "a=1\n\n" none. An empty file starts directly with the header.
QByteArray IniDocument::withSectionAtEnd(const QByteArray& sectionName, const QByteArray& keyLine) const
{
    const QByteArray eol = lineEnding();
    QByteArray out = bytes_;
    if (!out.isEmpty()) {
        if (!out.endsWith('\n') && !out.endsWith('\r'))
            out += eol;
        if (!endsWithBlankLine())
            out += eol;
    }
    out += '[' + sectionName + ']' + eol + keyLine;
    return out;
}

// Fills `out` only when it returns Changed. The value is encoded before anything else, so a UTF-16
// document is refused here even if the key exists.
IniDocument::Edit IniDocument::setValue(const QString& section, const QString& key, const QString& value,
                                        QByteArray& out) const
{
    const std::optional<QByteArray> encodedValue = encodeIniText(value, encoding_);
    if (!encodedValue)
        return Edit::Unencodable;
    const SectionScan s = scan(section, key);
    if (s.key)
        return replaceValue(*s.key, *encodedValue, out);
    const std::optional<QByteArray> keyName = encodeIniText(trimBlanks(key), encoding_);
    const std::optional<QByteArray> sectionName = encodeIniText(trimBlanks(section), encoding_);
    if (!keyName || !sectionName)
        return Edit::Unencodable;
    const QByteArray keyLine = *keyName + '=' + *encodedValue + lineEnding();
    // A new key goes after the section's last key line, or after the header if it has none, not at
    // the section's end. Adding y=2 to "[A]\nx=1\n\n[B]\n" thus keeps the blank line before [B].
    out = s.found ? withLineAfter(s.lastKeyLine ? *s.lastKeyLine : s.header, keyLine)
                  : withSectionAtEnd(*sectionName, keyLine);
    return Edit::Changed;
}

// Returns every line with this key in the first matching section, so that deleting the key does
// not bring a duplicate further down into effect.
QList<IniDocument::Line> IniDocument::keyLines(const QString& section, const QString& key) const
{
    const QString wanted = trimBlanks(key);
    QList<Line> found;
    for (const SectionKey& sectionKey : sectionKeys(section)) {
        if (asciiEqualIgnoringCase(sectionKey.name, wanted))
            found.append(sectionKey.line);
    }
    return found;
}

// Unlike sectionKeys, this does not stop at the next header: `within` is set anew at each one, so
// all sections of that name are collected, with their headers, comments and blank lines.
QList<IniDocument::Line> IniDocument::sectionLines(const QString& section) const
{
    const QString wanted = trimBlanks(section);
    QList<Line> inSection;
    bool within = false;
    for (const Line& line : lines()) {
        if (const std::optional<QString> name = sectionName(line))
            within = asciiEqualIgnoringCase(*name, wanted);
        if (within)
            inSection.append(line);
    }
    return inSection;
}

// `gone` must hold lines of this document in file order without overlaps, as keyLines and
// sectionLines return them, since the copy only moves forward.
IniDocument::Edit IniDocument::withoutLines(const QList<Line>& gone, QByteArray& out) const
{
    if (gone.isEmpty())
        return Edit::Unchanged;
    const QByteArrayView bytes(bytes_);
    out.clear();
    qsizetype kept = 0;  // the first byte not yet copied
    for (qsizetype first = 0; first < gone.size();) {
        qsizetype last = first;  // a run of adjacent gone goes as one
        while (last + 1 < gone.size() && gone[last + 1].begin == gone[last].next)
            ++last;
        const qsizetype begin = gone[first].begin;
        const Line& end = gone[last];
        // A line before the run ended by a lone CR would join an LF after it
        // into one line ending; it takes the run's own last line ending instead.
        const bool joins = begin > 0 && bytes[begin - 1] == '\r' && end.next < bytes.size() && bytes[end.next] == '\n';
        // Deleting "b" from "a\rb\n\nc" would leave "a\r\nc" and lose the blank line. Here the CR
        // after "a" is dropped and copying resumes at the LF that ended "b", giving "a\n\nc".
        out += bytes.sliced(kept, (joins ? begin - 1 : begin) - kept);
        kept = joins ? end.end : end.next;
        first = last + 1;
    }
    out += bytes.sliced(kept);
    return Edit::Changed;
}

IniDocument::Edit IniDocument::deleteKey(const QString& section, const QString& key, QByteArray& out) const
{
    // Deleting encodes no text, so the refusal that setValue gets from encodeIniText has to be
    // made here. bytes_ holds the UTF-8 conversion, and writing that out would change the file's
    // encoding.
    if (encoding_ == IniEncoding::Utf16)
        return Edit::Unencodable;
    return withoutLines(keyLines(section, key), out);
}

IniDocument::Edit IniDocument::deleteSection(const QString& section, QByteArray& out) const
{
    if (encoding_ == IniEncoding::Utf16)
        return Edit::Unencodable;
    // Without a matching section the list is empty, and withoutLines reports Unchanged.
    return withoutLines(sectionLines(section), out);
}
