// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Interrupting decodes: the signal handler's flag, the call that runs aside
// and is given up on at once, and every reader stopping with the reason.

#include "platform/image/manyscans.h"
#include "platform/image/openimage.h"
#include "platform/image/picturefixtures.h"
#include "platform/interruption.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <future>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, format) ? bytes : QByteArray();
}

// The picture encoded by a tool of the format's own, for the formats Qt
// cannot write: `arguments` of the PNG it reads and the file it writes.
QByteArray encodedBy(const QString& tool, const QImage& image,
                     QStringList (*arguments)(const QString& in, const QString& out))
{
    const QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.png"));
    const QString out = dir.filePath(QStringLiteral("out"));
    if (!image.save(in) || QProcess::execute(tool, arguments(in, out)) != 0)
        return {};
    return readBytes(out);
}

QStringList inThenOut(const QString& in, const QString& out)
{
    return {in, out};
}

QStringList outThenIn(const QString& in, const QString& out)
{
    return {QStringLiteral("-o"), out, in};
}

QImage gradient(QImage::Format format)
{
    QImage image(64, 48, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(x * 4, y * 5, 128, 200));
    return image;
}

// A part of the picture at `path` read through a source of its own, or the
// reason why not: the open or the read.
Result<QImage> readPart(const QString& path)
{
    OpenedImage opened = openImageSource(path);
    if (!opened)
        return Unexpected(opened.error());
    QImage part = (*opened)->readScaledPart(QSize(32, 24), QRect(0, 0, 32, 24));
    if (part.isNull())
        return Unexpected((*opened)->errorString());
    return part;
}

}  // namespace

class TestInterruption : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { clearDecodeInterruption(); }
    void theEndingSignalsInterrupt_data();
    void theEndingSignalsInterrupt();
    void aCallAsideGivesItsAnswer_data();
    void aCallAsideGivesItsAnswer();
    void aBlockedCallIsGivenUpOnAtOnce();
    void nothingStartsOnceInterrupted();
    void theProgramEndsAsItWasLeft_data();
    void theProgramEndsAsItWasLeft();
    void everyReaderStopsWithTheReason_data();
    void everyReaderStopsWithTheReason();
};

void TestInterruption::theEndingSignalsInterrupt_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("terminate") << SIGTERM;
    QTest::newRow("hang-up") << SIGHUP;
    QTest::newRow("interrupt") << SIGINT;
}

// The handler marks the decodes interrupted and keeps errno as it was.
void TestInterruption::theEndingSignalsInterrupt()
{
    QFETCH(int, signal);
    QVERIFY(!decodeInterrupted());
    interruptDecodesOn({signal});
    errno = EILSEQ;
    QCOMPARE(::kill(::getpid(), signal), 0);
    QTRY_VERIFY(decodeInterrupted());
    QCOMPARE(errno, EILSEQ);
    clearDecodeInterruption();
    QVERIFY(!decodeInterrupted());
    // A second one of them would end the program: the handler was for one.
    struct sigaction now {};
    QCOMPARE(sigaction(signal, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_DFL);
}

void TestInterruption::aCallAsideGivesItsAnswer_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("a value") << false;
    QTest::newRow("a failure's reason") << true;
}

void TestInterruption::aCallAsideGivesItsAnswer()
{
    QFETCH(bool, fails);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> aside{false};
    const Result<QString> answer = runInterruptibly<QString>([&]() -> Result<QString> {
        aside = std::this_thread::get_id() != caller;
        if (fails)
            return Unexpected(QStringLiteral("no such picture"));
        return QStringLiteral("decoded");
    });
    QVERIFY(aside);
    QCOMPARE(answer.has_value(), !fails);
    QCOMPARE(fails ? answer.error() : *answer, fails ? QStringLiteral("no such picture") : QStringLiteral("decoded"));
    QCOMPARE(callsLeftRunning(), 0);
}

// The caller is back with the reason while the call still blocks; the call
// ends on its own later and is counted until then.
void TestInterruption::aBlockedCallIsGivenUpOnAtOnce()
{
    interruptDecodesOn({SIGTERM});
    auto release = std::make_shared<std::promise<void>>();
    auto started = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    std::future<void> running = started->get_future();
    std::thread signaller([&running] {
        running.wait();
        ::kill(::getpid(), SIGTERM);
    });
    const Result<int> answer = runInterruptibly<int>([started, released]() -> Result<int> {
        started->set_value();
        released.wait();
        return 1;
    });
    signaller.join();
    QVERIFY(!answer);
    QCOMPARE(answer.error(), decodeInterruptedReason());
    QCOMPARE(callsLeftRunning(), 1);
    release->set_value();
    QTRY_COMPARE(callsLeftRunning(), 0);
}

void TestInterruption::nothingStartsOnceInterrupted()
{
    interruptDecodes();
    bool ran = false;
    const Result<int> answer = runInterruptibly<int>([&ran]() -> Result<int> {
        ran = true;
        return 1;
    });
    QVERIFY(!answer);
    QVERIFY(!ran);
    QCOMPARE(callsLeftRunning(), 0);
}

void TestInterruption::theProgramEndsAsItWasLeft_data()
{
    QTest::addColumn<bool>("signalled");
    QTest::addColumn<bool>("callLeft");
    QTest::addColumn<int>("expected");  // the wait status
    QTest::newRow("nothing interrupted: it goes on") << false << false << (0 << 8);
    QTest::newRow("a signal: ended by it") << true << false << SIGTERM;
    QTest::newRow("a call left running: ended at once, with the status") << true << true << (7 << 8);
}

// In a child: a decode given up on ends the program with its status without
// waiting for the call; an interrupting signal ends it as the signal would.
void TestInterruption::theProgramEndsAsItWasLeft()
{
    QFETCH(bool, signalled);
    QFETCH(bool, callLeft);
    QFETCH(int, expected);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        interruptDecodesOn({SIGTERM});
        std::promise<void> never;
        std::shared_future<void> blocked = never.get_future().share();
        auto started = std::make_shared<std::promise<void>>();
        std::future<void> running = started->get_future();
        if (callLeft) {
            std::thread([&running] {
                running.wait();
                ::kill(::getpid(), SIGTERM);
            }).detach();
            (void)runInterruptibly<int>([blocked, started]() -> Result<int> {
                started->set_value();
                blocked.wait();
                return 1;
            });
        } else if (signalled) {
            ::raise(SIGTERM);
        }
        endNowIfCallsLeftRunning(7);
        endAsSignalled();
        ::_exit(0);
    }
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QCOMPARE(status, expected);
}

void TestInterruption::everyReaderStopsWithTheReason_data()
{
    QTest::addColumn<QByteArray>("picture");
    const QImage opaque = gradient(QImage::Format_RGB32);
    QTest::newRow("bitmap") << encoded(opaque, "BMP");
    QTest::newRow("PNG, rows") << encoded(gradient(QImage::Format_ARGB32), "PNG");
    QTest::newRow("PNG, interlaced") << claimedPng(64, 48, 6, true);
    QTest::newRow("JPEG, baseline") << encoded(opaque, "JPEG");
    QTest::newRow("JPEG, progressive") << progressiveJpegOfManyScans(QSize(64, 48), 40);
    QTest::newRow("TIFF") << encoded(opaque, "TIFF");
    QTest::newRow("WebP") << encoded(opaque, "WEBP");
    QTest::newRow("GIF, through Qt") << hugeGif(64, 48);
    QTest::newRow("SVG") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='64' height='48'>"
                                       "<rect width='64' height='48' fill='teal'/></svg>");
    QTest::newRow("HEIF, decoded aside") << encodedBy(QStringLiteral("heif-enc"), opaque, outThenIn);
    QTest::newRow("JPEG XL") << encodedBy(QStringLiteral("cjxl"), opaque, inThenOut);
}

// Each reads when nothing is interrupted, and is refused with the reason
// once the decodes are.
void TestInterruption::everyReaderStopsWithTheReason()
{
    QFETCH(QByteArray, picture);
    QVERIFY(!picture.isEmpty());
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture"));
    writeBytes(path, picture);
    const Result<QImage> read = readPart(path);
    QVERIFY2(read.has_value(), qPrintable(read.error_or(QString())));
    interruptDecodes();
    const Result<QImage> interrupted = readPart(path);
    QVERIFY(!interrupted);
    QVERIFY2(interrupted.error().contains(QLatin1String("interrupted"), Qt::CaseInsensitive),
             qPrintable(interrupted.error()));
}

QTEST_GUILESS_MAIN(TestInterruption)
#include "tst_interruption.moc"
