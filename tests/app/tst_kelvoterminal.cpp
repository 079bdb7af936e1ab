// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Kelvo started from a terminal: the picture libraries' complaints about the
// wallpaper it shows never reach the terminal, which gets Kelvo's own lines
// alone.

#include "platform/image/picturefixtures.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifndef KELVO_EXECUTABLE
#define KELVO_EXECUTABLE "kelvo"
#endif

namespace {

QByteArray smallPng()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(0xFF3060C0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? bytes : QByteArray();
}

}  // namespace

class TestKelvoTerminal : public QObject {
    Q_OBJECT

private slots:
    void saysNothingOfTheLibraries_data();
    void saysNothingOfTheLibraries();
};

void TestKelvoTerminal::saysNothingOfTheLibraries_data()
{
    QTest::addColumn<QByteArray>("picture");
    const QByteArray png = smallPng();
    QTest::newRow("PNG with a text chunk's checksum wrong") << pngWithFlaw(png, PngFlaw::TextChecksum);
    QTest::newRow("PNG with a gamma chunk too short") << pngWithFlaw(png, PngFlaw::GammaLength);
}

// The preview decodes the picture before the window shows; the window then
// closes as at the end of a session.
void TestKelvoTerminal::saysNothingOfTheLibraries()
{
    QFETCH(QByteArray, picture);
    TemporaryWindowsDir windows;
    const QString path = windows.filePath(QStringLiteral("FLAWED.PNG"));
    writeBytes(path, picture);
    writeBytes(windows.filePath(QStringLiteral("WIN.INI")),
               "[Desktop]\r\nWallpaper=" + QFile::encodeName(path) + "\r\n");
    // A session has its runtime directory; without one Qt says so.
    const QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess kelvo;
    kelvo.setProcessEnvironment(env);
    kelvo.start(QStringLiteral(KELVO_EXECUTABLE), {});
    QVERIFY(kelvo.waitForStarted());

    QVERIFY(windowShows(QStringLiteral("FLAWED\\.PNG$")));
    kelvo.terminate();
    QVERIFY(kelvo.waitForFinished(20000));
    QCOMPARE(kelvo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(kelvo.readAllStandardError(), QByteArray());
}

QTEST_GUILESS_MAIN(TestKelvoTerminal)
#include "tst_kelvoterminal.moc"
