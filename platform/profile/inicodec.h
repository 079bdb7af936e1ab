// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text encodings of profile files. A file that is valid UTF-8 is UTF-8,
// unless its only non-ASCII text is code page 932 katakana that happens to
// pass for UTF-8; any other file is code page 932, as a WIN.INI from a
// Japanese desktop is.
// Decoding is lenient (an undecodable byte becomes U+FFFD); encoding is
// strict, so that a value never reaches a file in a form it cannot hold or
// that reads back as other text.
//
// A code page 932 file can lose its last byte that is not UTF-8 in a write
// and still hold other bytes that would pass for UTF-8 (half-width katakana
// do); a UTF-8 file can lose the text that told it from such katakana. Its
// bytes alone no longer tell how it was read, so the write keeps an
// encoding note with the file: the encoding and a digest of the very bytes
// written. The note counts only while the file holds those bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// UTF-16 (with its byte-order mark) is read, never written: Kelvo's writes
// splice bytes, and another program's UTF-16 file would not survive them.
enum class IniEncoding { Utf8, Cp932, Utf16 };

[[nodiscard]] bool isValidUtf8(QByteArrayView bytes);
[[nodiscard]] bool isUtf16(QByteArrayView bytes);
// A UTF-16 file's text as UTF-8 bytes with a UTF-8 byte-order mark, to be
// read the way a UTF-8 file is.
[[nodiscard]] QByteArray utf16ToUtf8(QByteArrayView bytes);
// The file's encoding from its bytes and the note kept with them (if any).
[[nodiscard]] IniEncoding detectIniEncoding(QByteArrayView bytes, QByteArrayView note = {});
// The note that makes `bytes` read in `encoding` again; empty when the bytes
// tell it on their own (or read the same either way, as ASCII does).
[[nodiscard]] QByteArray iniEncodingNote(QByteArrayView bytes, IniEncoding encoding);
[[nodiscard]] QString decodeIniText(QByteArrayView bytes, IniEncoding encoding);
[[nodiscard]] std::optional<QByteArray> encodeIniText(const QString& text, IniEncoding encoding);
