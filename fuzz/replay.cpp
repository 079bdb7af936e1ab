// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target once on every file of the directories given: the seed
// corpus and the inputs fuzzing once found. A failed check aborts, as it
// does under the fuzzer, so a fault that comes back fails the test suite.

#include "fuzzinput.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList directories = app.arguments().mid(1);
    if (directories.isEmpty()) {
        std::fprintf(stderr, "usage: %s DIRECTORY...\n", argv[0]);
        return 2;
    }
    int inputs = 0;
    for (const QString& directory : directories) {
        if (!QDir(directory).exists()) {
            std::fprintf(stderr, "%s: no directory %s\n", argv[0], qPrintable(directory));
            return 2;
        }
        QDirIterator files(directory, QDir::Files);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.fileName().endsWith(QLatin1String(".md")))
                continue;
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "%s: cannot read %s\n", argv[0], qPrintable(file.fileName()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++inputs;
        }
    }
    std::printf("%d inputs replayed\n", inputs);
    return inputs > 0 ? 0 : 1;
}
