// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The WebP reader's own cases: parts at odd offsets and every edge, one pixel
// wide, scaled by factors that are no power of two, lossy and lossless with
// alpha, and an animation's first frame on its canvas, against ImageMagick's
// decode; a picture of the largest size read in little memory; cut and
// oversized files refused with a reason.

#include "platform/image/imageformats.h"
#include "platform/image/independentdecode.h"
#include "platform/image/picturefixtures.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <array>

namespace {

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

// An animation whose first frame is the piece `frame` of `picture` lying
// where it lies in it, and whose second frame is the whole of it.
struct Animation {
    QString picture;
    QString options;  // convert's, for both frames
    QRect frame;
};

const QMap<QString, Animation>& animations()
{
    static const QMap<QString, Animation> recipes{
        {QStringLiteral("animated.webp"),
         {QStringLiteral("alpha.png"), QStringLiteral("-define webp:lossless=true"), QRect(12, 8, 37, 25)}},
        {QStringLiteral("animatedlossy.webp"),
         {QStringLiteral("master.png"), QStringLiteral("-quality 80"), QRect(22, 4, 41, 27)}},
        {QStringLiteral("animatedwhole.webp"),
         {QStringLiteral("master.png"), QStringLiteral("-define webp:lossless=true"),
          QRect(QPoint(0, 0), kMasterSize)}},
    };
    return recipes;
}

// Runs `program` with `arguments` in the fixtures' directory; why it failed,
// or nothing.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 %2: %3 %4")
            .arg(program, arguments.join(QLatin1Char(' ')), process.errorString(),
                 QString::fromLocal8Bit(process.readAllStandardError()));
    return {};
}

QString makeAnimation(const QString& name, const Animation& animation)
{
    const QStringList options = animation.options.split(QLatin1Char(' '));
    const QRect& frame = animation.frame;
    const QString crop =
        QStringLiteral("%1x%2+%3+%4").arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y());
    QString error;
    runConvert(QStringList{animation.picture, QStringLiteral("-crop"), crop, QStringLiteral("+repage")} + options +
                   QStringList{QStringLiteral("first.webp")},
               dir.path(), &error);
    runConvert(QStringList{animation.picture} + options + QStringList{QStringLiteral("second.webp")}, dir.path(),
               &error);
    if (!error.isEmpty())
        return error;
    return run(QStringLiteral("webpmux"),
               {QStringLiteral("-frame"), QStringLiteral("first.webp"),
                QStringLiteral("+100+%1+%2").arg(frame.x()).arg(frame.y()), QStringLiteral("-frame"),
                QStringLiteral("second.webp"), QStringLiteral("+100+0+0"), QStringLiteral("-loop"), QStringLiteral("0"),
                QStringLiteral("-o"), name});
}

QString make(const QString& name)
{
    const QString path = dir.filePath(name);
    if (QFile::exists(path))
        return path;
    QString error;
    if (animations().contains(name))
        error = makeAnimation(name, animations().value(name));
    else
        runConvert(fixtures().value(name).split(QLatin1Char(' ')) << name, dir.path(), &error);
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    return path;
}

// What convert shows of `path`. It drops the alpha of an animation whose
// frames have none and shows black where the first frame leaves the canvas
// bare; Kelvo shows that clear, as Qt's reader does.
QImage expectedPicture(const QString& fixture, QString* error)
{
    QImage decoded = independentDecode(make(fixture), error);
    if (decoded.isNull() || !animations().contains(fixture))
        return decoded;
    const QRect frame = animations().value(fixture).frame;
    for (int y = 0; y < decoded.height(); ++y) {
        for (int x = 0; x < decoded.width(); ++x) {
            if (!frame.contains(x, y))
                decoded.setPixel(x, y, 0);
        }
    }
    return decoded;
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
    void readsTheLargestLossyPictureInLittleMemory();
    void readsPartsLikeTheIndependentDecoder_data();
    void readsPartsLikeTheIndependentDecoder();
    void tellsTransparencyFromTheHeader_data();
    void tellsTransparencyFromTheHeader();
    void claimsStillsAndAnimations_data();
    void claimsStillsAndAnimations();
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

// cwebp's largest picture, read as setting and previewing it do: a screen of
// it and the whole scaled, within 30 MB of the idle suite. The part matches
// dwebp's crop (taken wider, as a crop's edge differs), the scaled whole
// libwebp's own scaler within 2 levels a sample.
void WebPImageSourceTest::readsTheLargestLossyPictureInLittleMemory()
{
    constexpr int kSide = 16383;
    const QString side = QString::number(kSide);
    QCOMPARE(run(QStringLiteral("cwebp"),
                 {QStringLiteral("-quiet"), QStringLiteral("-q"), QStringLiteral("30"), QStringLiteral("-m"),
                  QStringLiteral("0"), QStringLiteral("-segments"), QStringLiteral("1"),
                  QStringLiteral("-partition_limit"), QStringLiteral("100"), QStringLiteral("-resize"), side, side,
                  QStringLiteral("master.png"), QStringLiteral("-o"), QStringLiteral("largest.webp")}),
             QString());
    const QRect screen(7001, 4001, 1920, 1080);
    const QSize preview(1024, 1024);
    const long before = peakRssKilobytes();
    const OpenedImage opened = openWebP(dir.filePath(QStringLiteral("largest.webp")));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE((*opened)->size(), QSize(kSide, kSide));
    QImage part;
    QVERIFY2((*opened)->readRectInto(screen, part), qPrintable((*opened)->errorString()));
    const QImage scaled = (*opened)->readScaledPart(preview, QRect(QPoint(0, 0), preview));
    QVERIFY2(!scaled.isNull(), qPrintable((*opened)->errorString()));
    QCOMPARE_LE(peakRssKilobytes() - before, 30 * 1024);

    const QRect wider = screen.adjusted(-9, -9, 9, 9);
    QCOMPARE(run(QStringLiteral("dwebp"),
                 {QStringLiteral("-crop"), QString::number(wider.x()), QString::number(wider.y()),
                  QString::number(wider.width()), QString::number(wider.height()), QStringLiteral("-ppm"),
                  QStringLiteral("largest.webp"), QStringLiteral("-o"), QStringLiteral("screen.ppm")}),
             QString());
    const QImage screenRef =
        QImage(dir.filePath(QStringLiteral("screen.ppm"))).convertToFormat(ImageSource::imageFormat);
    QCOMPARE(firstDifference(part, screenRef.copy(QRect(QPoint(9, 9), screen.size())), 0), QString());
    QCOMPARE(run(QStringLiteral("dwebp"),
                 {QStringLiteral("-scale"), QString::number(preview.width()), QString::number(preview.height()),
                  QStringLiteral("-ppm"), QStringLiteral("largest.webp"), QStringLiteral("-o"),
                  QStringLiteral("preview.ppm")}),
             QString());
    const QImage previewRef =
        QImage(dir.filePath(QStringLiteral("preview.ppm"))).convertToFormat(ImageSource::imageFormat);
    QCOMPARE(firstDifference(scaled, previewRef, 2), QString());
}

void WebPImageSourceTest::readsPartsLikeTheIndependentDecoder_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QSize>("scaled");
    QTest::addColumn<QRect>("part");
    const PartCase cases[] = {
        {"whole", kMasterSize, QRect(QPoint(0, 0), kMasterSize)},
        {"top left corner", kMasterSize, QRect(0, 0, 9, 7)},
        {"odd left and top", kMasterSize, QRect(11, 7, 5, 5)},
        {"odd left, even top", kMasterSize, QRect(31, 2, 6, 9)},
        {"bottom right corner, odd", kMasterSize, QRect(55, 39, 8, 6)},
        {"one pixel wide, odd column", kMasterSize, QRect(31, 3, 1, 30)},
        {"one pixel high, last row", kMasterSize, QRect(0, 44, 63, 1)},
        {"one pixel, odd corner", kMasterSize, QRect(62, 44, 1, 1)},
        {"2/5, bottom edge", kTwoFifthsOfMaster, QRect(3, 12, 20, 6)},
        {"5/7, right edge", kFiveSeventhsOfMaster, QRect(30, 5, 15, 20)},
        {"5/7, one pixel wide", kFiveSeventhsOfMaster, QRect(44, 0, 1, 32)},
    };
    addPartRows(fixtures().keys() + animations().keys(), cases);
}

// The part as read, against convert's decode; lossy pictures exactly too: a
// crop keeps a whole decode's chroma. An animation's first frame lies at its
// own place on the canvas.
void WebPImageSourceTest::readsPartsLikeTheIndependentDecoder()
{
    QFETCH(QString, fixture);
    QFETCH(QSize, scaled);
    QFETCH(QRect, part);
    QString error;
    const QImage decoded = expectedPicture(fixture, &error);
    QVERIFY2(!decoded.isNull(), qPrintable(error));
    const OpenedImage opened = openWebP(make(fixture));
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
    QTest::newRow("animated, first frame with alpha") << QStringLiteral("animated.webp") << true;
    QTest::newRow("animated, opaque first frame leaving the canvas bare")
        << QStringLiteral("animatedlossy.webp") << true;
    QTest::newRow("animated, opaque first frame covering the canvas") << QStringLiteral("animatedwhole.webp") << false;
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

void WebPImageSourceTest::claimsStillsAndAnimations_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("claimed");
    QTest::newRow("lossy") << QByteArray("RIFF\x24\0\0\0WEBPVP8 ", 16) << true;
    QTest::newRow("extended, still") << QByteArray("RIFF\x24\0\0\0WEBPVP8X\x0A\0\0\0\x10\0\0\0", 24) << true;
    QTest::newRow("extended, animated") << QByteArray("RIFF\x24\0\0\0WEBPVP8X\x0A\0\0\0\x12\0\0\0", 24) << true;
    QTest::newRow("RIFF, but a sound") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << false;
}

// An animation too: its first frame is placed on its canvas by this reader.
void WebPImageSourceTest::claimsStillsAndAnimations()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, claimed);
    QCOMPARE(webpImageKind().claims(dir.filePath(QStringLiteral("no such file")), head), claimed);
}

void WebPImageSourceTest::refusesCutFiles_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("percent");  // of the file kept
    for (const char* fixture : {"lossless.webp", "lossy.webp", "animatedlossy.webp"}) {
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
    QCOMPARE(readsRefused(**opened, QStringLiteral("Cannot decode the WebP picture")), QString());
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
