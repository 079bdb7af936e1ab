// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/inicodec.h"

#include "platform/handle.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// iconv_open's descriptor, (iconv_t)-1 when it failed.
struct IconvTraits {
    using Type = iconv_t;
    static Type invalidValue() noexcept { return reinterpret_cast<iconv_t>(-1); }
    static bool close(Type cd) noexcept { return iconv_close(cd) == 0; }
};

// One conversion descriptor per direction and thread, opened on first use.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}

    bool valid() const { return cd_.isValid(); }

    // Converts `in`; on an unconvertible sequence calls `onError`, which returns
    // how many input bytes to skip (0 to give up).
    template <typename OnError> bool convert(QByteArrayView in, QByteArray& out, OnError onError)
    {
        iconv(cd_.get(), nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        out.resize(in.size() * 4 + 16);
        char* outPtr = out.data();
        size_t outLeft = out.size();
        while (inLeft > 0) {
            if (iconv(cd_.get(), &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
                continue;
            if (errno == E2BIG) {
                const qsizetype used = outPtr - out.data();
                out.resize(out.size() * 2);
                outPtr = out.data() + used;
                outLeft = out.size() - used;
                continue;
            }
            const size_t skip = std::min<size_t>(onError(outPtr, outLeft), inLeft);
            if (skip == 0)
                return false;
            inPtr += skip;
            inLeft -= skip;
            iconv(cd_.get(), nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(outPtr - out.data());
        return true;
    }

private:
    UniqueHandle<IconvTraits> cd_;
};

Iconv& cp932ToUtf16()
{
    thread_local Iconv cd("UTF-16LE", "CP932");
    return cd;
}

Iconv& utf8ToCp932()
{
    thread_local Iconv cd("CP932", "UTF-8");
    return cd;
}

QString decodeCp932(QByteArrayView bytes)
{
    Iconv& cd = cp932ToUtf16();
    QByteArray out;
    const bool ok = cd.valid() && cd.convert(bytes, out, [](char*& outPtr, size_t& outLeft) {
        // There is room: the buffer holds four bytes per input byte, UTF-16 needs two.
        const char16_t replacement = 0xFFFD;
        if (outLeft < sizeof replacement)
            return size_t(0);
        memcpy(outPtr, &replacement, sizeof replacement);
        outPtr += sizeof replacement;
        outLeft -= sizeof replacement;
        return size_t(1);
    });
    if (!ok)
        return QString(bytes.size(), QChar(0xFFFD));
    return QString(reinterpret_cast<const QChar*>(out.constData()), out.size() / 2);
}

// How a UTF-8 sequence starts: how many continuation bytes follow, the
// lead's own bits, and the least code point that length may carry (a longer
// form than needed is invalid).
struct Utf8Lead {
    int extra = -1;  // -1: no lead byte
    char32_t bits = 0;
    char32_t least = 0;
};

Utf8Lead utf8Lead(unsigned char c)
{
    if ((c & 0xE0) == 0xC0)
        return {1, char32_t(c & 0x1F), 0x80};
    if ((c & 0xF0) == 0xE0)
        return {2, char32_t(c & 0x0F), 0x800};
    if ((c & 0xF8) == 0xF0)
        return {3, char32_t(c & 0x07), 0x10000};
    return {};
}

// The length of the valid multi-byte sequence at `p`, or 0.
int utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const Utf8Lead lead = utf8Lead(*p);
    if (lead.extra < 0 || end - p <= lead.extra)
        return 0;
    char32_t cp = lead.bits;
    for (int i = 1; i <= lead.extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < lead.least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return lead.extra + 1;
}

}  // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int length = utf8SequenceLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

namespace {

// The encoding and a digest of the very bytes it was written with.
QByteArray encodingNote(QByteArrayView bytes, IniEncoding encoding)
{
    return (encoding == IniEncoding::Cp932 ? "cp932" : "utf8") + QByteArray(" sha256=") +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

}  // namespace

namespace {

bool isHalfWidthKatakana(unsigned char c)
{
    return c >= 0xA1 && c <= 0xDF;
}

bool isAsciiAlphanumeric(unsigned char c)
{
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}

// Whether UTF-8-valid bytes are more likely code page 932 half-width
// katakana that happen to pair up as UTF-8, as a copy that lost the
// encoding note leaves them. Katakana words stand apart from Latin letters
// and digits; accented Latin letters sit inside Latin words ("Café",
// "Configurações") or use bytes no katakana has. So every run of non-ASCII
// bytes must be katakana bytes only, at least two UTF-8 characters long, and
// touch no ASCII letter or digit. A single pair ("ﾃｽ" as "ý") still reads as
// UTF-8: that is the rule's limit.
bool looksLikeKatakana(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    bool anyRun = false;
    for (qsizetype i = 0; i < size;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const qsizetype begin = i;
        while (i < size && p[i] >= 0x80) {
            if (!isHalfWidthKatakana(p[i]))
                return false;
            ++i;
        }
        const bool touchesLatin =
            (begin > 0 && isAsciiAlphanumeric(p[begin - 1])) || (i < size && isAsciiAlphanumeric(p[i]));
        if (i - begin < 4 || touchesLatin)
            return false;
        anyRun = true;
    }
    return anyRun;
}

}  // namespace

bool isUtf16(QByteArrayView bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

IniEncoding detectIniEncoding(QByteArrayView bytes, QByteArrayView note)
{
    if (isUtf16(bytes))
        return IniEncoding::Utf16;
    if (!isValidUtf8(bytes))
        return IniEncoding::Cp932;
    for (const IniEncoding noted : {IniEncoding::Cp932, IniEncoding::Utf8}) {
        if (!note.isEmpty() && note == encodingNote(bytes, noted))
            return noted;
    }
    return looksLikeKatakana(bytes) ? IniEncoding::Cp932 : IniEncoding::Utf8;
}

QByteArray utf16ToUtf8(QByteArrayView bytes)
{
    const bool bigEndian = bytes.startsWith("\xFE\xFF");
    const QByteArrayView units = bytes.sliced(2);
    QString text(units.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto hi = static_cast<unsigned char>(units[2 * i + (bigEndian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(units[2 * i + (bigEndian ? 1 : 0)]);
        text[i] = QChar(char16_t(hi << 8 | lo));
    }
    return "\xEF\xBB\xBF" + text.toUtf8();
}

QByteArray iniEncodingNote(QByteArrayView bytes, IniEncoding encoding)
{
    if (encoding == IniEncoding::Utf16 || isAscii(bytes) || detectIniEncoding(bytes) == encoding)
        return {};
    return encodingNote(bytes, encoding);
}

QString decodeIniText(QByteArrayView bytes, IniEncoding encoding)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), bytes.size());
    if (encoding == IniEncoding::Cp932)
        return decodeCp932(bytes);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

namespace {

std::optional<QByteArray> toEncoding(const QString& text, IniEncoding encoding)
{
    if (encoding == IniEncoding::Utf16)
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    if (encoding == IniEncoding::Utf8 || isAscii(utf8))
        return utf8;
    Iconv& cd = utf8ToCp932();
    QByteArray out;
    if (!cd.valid() || !cd.convert(utf8, out, [](char*&, size_t&) { return size_t(0); }))
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<QByteArray> encodeIniText(const QString& text, IniEncoding encoding)
{
    // Code page 932 maps some characters to another's bytes (U+301C and
    // U+FF5E share 81 60; U+00A5 becomes a backslash), and UTF-8 has no form
    // for a lone surrogate: such text would read back as other text.
    std::optional<QByteArray> bytes = toEncoding(text, encoding);
    if (!bytes || decodeIniText(*bytes, encoding) != text)
        return std::nullopt;
    return bytes;
}
