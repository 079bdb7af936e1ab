// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Profile files the profile engine's tests and the fuzzer's seeds share.

#include <QByteArray>

// A Shift-JIS WIN.INI whose only bytes that are not UTF-8 are in its WallPaper
// line (表示 95 5C 8E A6): without them, the rest (ﾃｽﾄｱ C3 BD C4 B1, the
// section ﾃｽ C3 BD) would pass for UTF-8.
inline const QByteArray katakanaWinIni = QByteArrayLiteral("[Desktop]\r\n"
                                                           "WallPaper=C:\\\x95\x5c\x8e\xa6.bmp\r\n"
                                                           "[Kelvo]\r\n"
                                                           "DefDir=C:\\\xc3\xbd\xc4\xb1\r\n"
                                                           "[\xc3\xbd]\r\n"
                                                           "k=1\r\n");
