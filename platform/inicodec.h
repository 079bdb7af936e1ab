#pragma once
// Text encodings of profile files. A file that is valid UTF-8 is UTF-8; any
// other file is code page 932, as a WIN.INI from a Japanese desktop is.
// Decoding is lenient (an undecodable byte becomes U+FFFD); encoding is
// strict, so that a value never reaches a file in a form it cannot hold.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

enum class IniEncoding { Utf8, Cp932 };

[[nodiscard]] bool isValidUtf8(QByteArrayView bytes);
[[nodiscard]] IniEncoding detectIniEncoding(QByteArrayView bytes);
[[nodiscard]] QString decodeIniText(QByteArrayView bytes, IniEncoding encoding);
[[nodiscard]] std::optional<QByteArray> encodeIniText(const QString& text, IniEncoding encoding);
