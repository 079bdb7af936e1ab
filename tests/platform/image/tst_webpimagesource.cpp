// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The WebP reader's own cases: parts at odd offsets and every edge, one pixel
// wide, scaled by factors that are no power of two, lossy and lossless with
// alpha, against ImageMagick's decode; animations left to the Qt path; cut
// and oversized files refused with a reason.

#include "platform/image/imageformats.h"
#include "platform/image/independentdecode.h"
#include "platform/image/picturefixtures.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>

namespace {

constexpr QSize kMasterSize(63, 45);

QTemporaryDir dir;

// convert's arguments from master.png (opaque) or alpha.png.
const QMap<QString, QString>& fixtures()
{
    static const QMap<QString, QString> recipes{
        {QStringLiteral("lossless.webp"), QStringLiteral("alpha.png -define webp:lossless=true")},
        {QStringLiteral("opaque.webp"), QStringLiteral("master.png -define webp:lossless=true")},
        {QStringLiteral("lossy.webp"), QStringLiteral("alpha.png -quality 80")},
        {QStringLiteral("lossyopaque.webp"), QStringLiteral("master.png -quality 80")},
    };
    return recipes;
}

QString make(const QString& name)
{
    const QString path = dir.filePath(name);
    if (QFile::exists(path))
        return path;
    QString error;
    runConvert(fixtures().value(name).split(QLatin1Char(' ')) << name, dir.path(), &error);
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    return path;
}

OpenedImage openWebP(const QString& path)
{
    return webpImageKind().open(path);
}

// A lossless WebP header claiming `width` x `height` and nothing after it.
QByteArray claimedWebP(int width, int height)
{
    const quint32 bits = quint32(width - 1) | quint32(height - 1) << 14 | 1u << 28;
    QByteArray vp8l("\x2F", 1);
    for (int i = 0; i < 4; ++i)
        vp8l.append(char(bits >> (8 * i)));
    vp8l.append(QByteArray(16, '\0'));
    const auto le32 = [](quint32 v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b.append(char(v >> (8 * i)));
        return b;
    };
    const QByteArray chunk = "VP8L" + le32(quint32(vp8l.size())) + vp8l;
    return "RIFF" + le32(quint32(4 + chunk.size())) + "WEBP" + chunk;
}

}  // namespace

class WebPImageSourceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readsPartsLikeTheIndependentDecoder_data();
    void readsPartsLikeTheIndependentDecoder();
    void tellsTransparencyFromTheHeader_data();
    void tellsTransparencyFromTheHeader();
    void leavesAnimationsToQt_data();
    void leavesAnimationsToQt();
    void refusesCutFiles_data();
    void refusesCutFiles();
    void refusesPartsOverTheLimit();
};

void WebPImageSourceTest::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(gradedPicture(kMasterSize, false).convertToFormat(QImage::Format_RGB32).save(dir.filePath("master.png")));
    QVERIFY(gradedPicture(kMasterSize, true).save(dir.filePath("alpha.png")));
}

void WebPImageSourceTest::readsPartsLikeTheIndependentDecoder_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("part");
    const QSize whole = kMasterSize;
    const QSize twoFifths(25, 18);     // 63 x 45 by 2/5
    const QSize fiveSevenths(45, 32);  // by about 5/7
    const std::array<std::tuple<const char*, QSize, QRect>, 11> parts{{
        {"whole", whole, QRect(QPoint(0, 0), whole)},
        {"top left corner", whole, QRect(0, 0, 9, 7)},
        {"odd left and top", whole, QRect(11, 7, 5, 5)},
        {"odd left, even top", whole, QRect(31, 2, 6, 9)},
        {"bottom right corner, odd", whole, QRect(55, 39, 8, 6)},
        {"one pixel wide, odd column", whole, QRect(31, 3, 1, 30)},
        {"one pixel high, last row", whole, QRect(0, 44, 63, 1)},
        {"one pixel, odd corner", whole, QRect(62, 44, 1, 1)},
        {"2/5, bottom edge", twoFifths, QRect(3, 12, 20, 6)},
        {"5/7, right edge", fiveSevenths, QRect(30, 5, 15, 20)},
        {"5/7, one pixel wide", fiveSevenths, QRect(44, 0, 1, 32)},
    }};
    for (const QString& fixture : fixtures().keys()) {
        for (const auto& [name, scaled, part] : parts)
            QTest::addRow("%s, %s", qPrintable(fixture), name) << fixture << scaled << part;
    }
}

// The part as read, against convert's decode; lossy pictures exactly too: a
// crop keeps a whole decode's chroma.
void WebPImageSourceTest::readsPartsLikeTheIndependentDecoder()
{
    QFETCH(QString, fixture);
    QFETCH(QSize, scaled);
    QFETCH(QRect, part);
    const QString path = make(fixture);
    QString error;
    const QImage decoded = independentDecode(path, &error);
    QVERIFY2(!decoded.isNull(), qPrintable(error));
    const OpenedImage opened = openWebP(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE(partDifference(**opened, decoded, scaled, part), QString());
    // Announced first, as the composer does, the part is decoded once and its
    // bands are cut from it.
    if (scaled == decoded.size())
        QCOMPARE(bandsDifference(**opened, decoded, part, 4, 0), QString());
}

void WebPImageSourceTest::tellsTransparencyFromTheHeader_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("mayBeTransparent");
    QTest::newRow("lossless with alpha") << QStringLiteral("lossless.webp") << true;
    QTest::newRow("lossless, opaque") << QStringLiteral("opaque.webp") << false;
    QTest::newRow("lossy with alpha") << QStringLiteral("lossy.webp") << true;
    QTest::newRow("lossy, opaque") << QStringLiteral("lossyopaque.webp") << false;
}

// Depth as Qt's reader gives it, which the information box shows.
void WebPImageSourceTest::tellsTransparencyFromTheHeader()
{
    QFETCH(QString, fixture);
    QFETCH(bool, mayBeTransparent);
    const OpenedImage opened = openWebP(make(fixture));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE((*opened)->mayBeTransparent(), mayBeTransparent);
    QCOMPARE((*opened)->bitDepth(), qtImageKind().open(make(fixture)).value()->bitDepth());
}

void WebPImageSourceTest::leavesAnimationsToQt_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("claimed");
    QTest::newRow("lossy") << QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16) << true;
    QTest::newRow("extended, still") << QByteArray("RIFF\x24\0\0\0WEBPVP8X\x0A\0\0\0\x10\0\0\0", 24) << true;
    QTest::newRow("extended, animated") << QByteArray("RIFF\x24\0\0\0WEBPVP8X\x0A\0\0\0\x12\0\0\0", 24) << false;
    QTest::newRow("RIFF, but a sound") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << false;
}

// An animation's first frame is placed on its canvas by the Qt path.
void WebPImageSourceTest::leavesAnimationsToQt()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, claimed);
    QCOMPARE(webpImageKind().claims(dir.filePath(QStringLiteral("no such file")), head), claimed);
}

void WebPImageSourceTest::refusesCutFiles_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("percent");  // of the file kept
    for (const char* fixture : {"lossless.webp", "lossy.webp"}) {
        for (int percent : {5, 30, 60, 95})
            QTest::addRow("%s, %d%%", fixture, percent) << QString::fromLatin1(fixture) << percent;
    }
    QTest::newRow("empty") << QStringLiteral("lossy.webp") << 0;
}

// No source, with the reason; or one whose decodes fail with it.
void WebPImageSourceTest::refusesCutFiles()
{
    QFETCH(QString, fixture);
    QFETCH(int, percent);
    QByteArray bytes = readBytes(make(fixture));
    bytes.truncate(bytes.size() * percent / 100);
    const QString path = dir.filePath(QStringLiteral("cut.webp"));
    writeBytes(path, bytes);

    const OpenedImage opened = openWebP(path);
    if (!opened) {
        QVERIFY(opened.error().startsWith(QLatin1String("Cannot read the WebP picture")));
        return;
    }
    ImageSource& source = **opened;
    QImage whole;
    QVERIFY2(!source.readRectInto(QRect(QPoint(0, 0), source.size()), whole), "the whole picture decoded");
    QVERIFY(source.errorString().startsWith(QLatin1String("Cannot decode the WebP picture")));
    QVERIFY(source.readScaledPart(QSize(20, 15), QRect(0, 0, 20, 15)).isNull());
    QVERIFY(!source.errorString().isEmpty());
}

// The declared size is checked before anything is allocated for it: libwebp
// holds a lossless picture whole whatever part is asked, so even a corner of
// one over the limit is refused.
void WebPImageSourceTest::refusesPartsOverTheLimit()
{
    const QString path = dir.filePath(QStringLiteral("huge.webp"));
    writeBytes(path, claimedWebP(16384, 16384));
    const OpenedImage opened = openWebP(path);
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE((*opened)->size(), QSize(16384, 16384));
    QImage whole;
    QVERIFY(!(*opened)->readRectInto(QRect(0, 0, 16384, 16384), whole));
    QVERIFY((*opened)->errorString().contains(QLatin1String("too large to decode")));
    QImage corner;
    QVERIFY(!(*opened)->readRectInto(QRect(0, 0, 16, 16), corner));
    QVERIFY((*opened)->errorString().contains(QLatin1String("too large to decode")));
    QVERIFY((*opened)->readScaledPart(QSize(16, 16), QRect(0, 0, 16, 16)).isNull());
    QVERIFY((*opened)->errorString().contains(QLatin1String("too large to decode")));
}

QTEST_GUILESS_MAIN(WebPImageSourceTest)
#include "tst_webpimagesource.moc"
