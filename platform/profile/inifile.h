// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of one profile (INI) file, read and edited the way the old desktop
// did it. The document works on the file's bytes: a write splices only the
// bytes of the line it changes or adds, so every other byte stays as it was
// whatever the file holds. Names are compared after decoding, so a double-byte
// character whose second byte looks like a bracket or a backslash is safe.

#include "platform/profile/inicodec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class IniDocument {
public:
    // `note` is the encoding note kept with the file (see inicodec.h).
    explicit IniDocument(QByteArray bytes, QByteArrayView note = {});

    [[nodiscard]] IniEncoding encoding() const { return encoding_; }

    // The trimmed value of the first matching key in the first matching
    // section, quotes and all; nullopt when the section or the key is absent.
    [[nodiscard]] std::optional<QString> rawValue(const QString& section, const QString& key) const;

    // Every section header's name, and every key name of the first matching
    // section, in file order (duplicates included).
    [[nodiscard]] QStringList sectionNames() const;
    [[nodiscard]] QStringList keyNames(const QString& section) const;
    [[nodiscard]] bool hasSection(const QString& section) const;

    enum class Edit { Unchanged, Changed, Unencodable };
    // Sets the key to `value`, leaving the result in `out` when Changed.
    [[nodiscard]] Edit setValue(const QString& section, const QString& key, const QString& value,
                                QByteArray& out) const;
    // Deletes every line of the key in the first matching section, so that
    // it reads as absent; Unchanged when there is none.
    [[nodiscard]] Edit deleteKey(const QString& section, const QString& key, QByteArray& out) const;
    // Deletes every section of that name: its header and every line after it
    // up to the next header, blank and comment lines included (in the usual
    // layout, the blank line that goes is the one the section ended with).
    // Lines before its header stay. Unchanged when there is none.
    [[nodiscard]] Edit deleteSection(const QString& section, QByteArray& out) const;

private:
    struct Line {
        qsizetype begin = 0;  // first byte of the line
        qsizetype end = 0;    // end of its content, before the line ending
        qsizetype next = 0;   // first byte after the line ending
    };
    struct KeyLine {
        Line line;
        qsizetype valueBegin = 0;  // after '=' and the blanks that follow it
        qsizetype valueEnd = 0;    // before trailing blanks
    };
    struct KeyName {
        qsizetype begin = 0;   // first non-blank byte of the line
        qsizetype equals = 0;  // the line's first '='
        QString name;
    };
    struct SectionKey {
        Line line;
        QString name;
    };
    struct SectionScan {
        bool found = false;
        Line header;
        std::optional<KeyLine> key;       // first line of the requested key
        std::optional<Line> lastKeyLine;  // last key line of the section
    };

    Line lineAt(qsizetype begin) const;
    qsizetype firstLine() const;
    // Every line after the byte-order mark, in file order.
    QList<Line> lines() const;
    std::optional<QString> sectionName(const Line& line) const;
    std::optional<KeyName> keyName(const Line& line) const;
    SectionScan scan(const QString& section, const QString& key) const;
    // A line of the scanned section: the last key line so far, and the first
    // line of the wanted key with its value's bounds.
    void noteSectionLine(const Line& line, const QString& wantedKey, SectionScan& result) const;
    // The key line with its value's bounds, the blanks around the value left out.
    KeyLine valueOf(const Line& line, qsizetype equals) const;
    // The key lines of the first matching section, in file order.
    QList<SectionKey> sectionKeys(const QString& section) const;
    QList<Line> keyLines(const QString& section, const QString& key) const;
    QList<Line> sectionLines(const QString& section) const;
    Edit withoutLines(const QList<Line>& gone, QByteArray& out) const;
    // The edits setValue makes: a value replaced in place, a key line added
    // after a line of its section, a new section with its key at the end.
    Edit replaceValue(const KeyLine& key, const QByteArray& value, QByteArray& out) const;
    QByteArray withLineAfter(const Line& after, const QByteArray& keyLine) const;
    QByteArray withSectionAtEnd(const QByteArray& sectionName, const QByteArray& keyLine) const;
    QByteArray lineEnding() const;
    bool endsWithBlankLine() const;

    QByteArray bytes_;
    IniEncoding encoding_;
};

// Spaces and tabs trimmed from both ends, as names and values are.
[[nodiscard]] QString trimBlanks(const QString& text);
