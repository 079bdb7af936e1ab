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

QByteArray cp932Note(QByteArrayView bytes)
{
    return "cp932 sha256=" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

}  // namespace

IniEncoding detectIniEncoding(QByteArrayView bytes, QByteArrayView note)
{
    if (!isValidUtf8(bytes))
        return IniEncoding::Cp932;
    return !note.isEmpty() && note == cp932Note(bytes) ? IniEncoding::Cp932 : IniEncoding::Utf8;
}

QByteArray iniEncodingNote(QByteArrayView bytes, IniEncoding encoding)
{
    if (encoding == IniEncoding::Utf8 || !isValidUtf8(bytes) || isAscii(bytes))
        return {};
    return cp932Note(bytes);
}

QString decodeIniText(QByteArrayView bytes, IniEncoding encoding)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), bytes.size());
    if (encoding == IniEncoding::Utf8)
        return QString::fromUtf8(bytes.data(), bytes.size());
    return decodeCp932(bytes);
}

namespace {

std::optional<QByteArray> toEncoding(const QString& text, IniEncoding encoding)
{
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
