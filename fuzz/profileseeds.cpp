// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "profileseeds.h"

#include "tests/platform/profile/profilefixtures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace {

// CHOICE bits of fuzzprofile.cpp.
enum Choice : unsigned char {
    NamesAsGiven = 0,
    ExistingSection = 1,
    ExistingKey = 2,
    ExistingKeyRespelled = 3,
    Cp932Fields = 4,
    NoFile = 8,
};

struct Seed {
    const char* name;
    QByteArray file;
    QByteArray section;
    QByteArray key;
    QByteArray value;
    unsigned char index;
    unsigned char choice;
};

QByteArray input(const Seed& seed)
{
    return seed.file + '\0' + seed.section + '\0' + seed.key + '\0' + seed.value + char(seed.index) + char(seed.choice);
}

QList<Seed> seeds()
{
    return {
        {"encoding-switch-winini", katakanaWinIni, "Desktop", "WallPaper", "C:\\a.bmp", 0, NamesAsGiven},
        {"encoding-switch-section", "[\xc3\xbd]\r\nk=\x95\x5c\r\n", "", "k", "2", 0, ExistingSection},
        {"cp932-value-passes-utf8", "[d]\nk=\x95\x5c\nj=\xc3\xbd\n", "d", "k", "\xc3\xbd", 0,
         Cp932Fields | ExistingKey},
        {"cp932-bracket-trail-bytes", katakanaWinIni, "\x81\x5d\x81\x5b", "\x83\x5c", "]\x83\x5c[", 0, Cp932Fields},
        {"cp932-wave-dash", katakanaWinIni, "Kelvo", "DefDir", "\xe3\x80\x9c", 0, NamesAsGiven},
        {"utf8-bom-crlf", "\xEF\xBB\xBF[Desktop]\r\nWallPaper=\xe5\xa3\x81\xe7\xb4\x99.bmp\r\n", "", "", "b.bmp", 0,
         ExistingKey},
        {"cr-only", "[d]\ra=1\r[e]\rb=2\r", "", "new", "v", 1, ExistingSection},
        {"mixed-endings-blank-line", "[d]\ra=1\n\n[e]\rb=2\r", "d", "k", "v", 0, NamesAsGiven},
        {"duplicate-sections", "[d]\nk=1\n[D]\nk=2\n[d]\nj=3\n", "d", "j", "4", 0, NamesAsGiven},
        {"quotes", "[d]\nk=\"a b\"\nq='x'\nu=\"open\n", "", "", " \"quoted\" \t", 0x10, ExistingKey},
        {"no-final-newline", "[d]\na=1", "e", "k", "v", 0, NamesAsGiven},
        {"keys-before-section-comments", "k=1\n;c\n[d]\n ; x=1\nK = 2 \n", "", "", "3", 0, ExistingKeyRespelled},
        {"no-file", "", "Desktop", "WallPaperOriginX", "-12", 0, NoFile},
        {"garbage-bytes", "\xff\xfe[d]\n\x81k=1\nk2=a\x01b\n\x81=\x80\n", "d", "k2", "x", 0, NamesAsGiven},
    };
}

}  // namespace

void writeProfileSeeds(const QString& directory)
{
    const QDir dir(directory);
    for (const Seed& seed : seeds()) {
        QFile file(dir.filePath(QLatin1String(seed.name)));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(input(seed));
    }
}
