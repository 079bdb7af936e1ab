// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The SVG reader: documents drawn as rsvg-convert draws them (within the two
// renderers' anti-aliasing), at the size their width, height and viewBox
// give; parts at the edges and scaled parts as the whole drawing shows them;
// and hostile documents refused with a reason, or drawn, without any other
// file or the network being read.

#include "platform/image/imageformats.h"
#include "platform/image/independentdecode.h"
#include "platform/image/openimage.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Shared by the tests: files go in under fixed names, so a row reuses the path of the row before
// it, and an image must be done with its file before the next write. `initTestCase` checks that
// the directory could be made.
QTemporaryDir dir;

// `size` goes into the root tag as it stands, so it can carry a viewBox or preserveAspectRatio as
// well as width and height. Neither argument is escaped, and both are read as C strings, so a
// QByteArray passed as `body` ends at its first zero byte.
QByteArray svg(const char* size, const char* body)
{
    return QByteArray("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' ") + size +
           ">" + body + "</svg>\n";
}

// Flat shapes on whole pixels, a translucent one, a circle, a gradient and a
// <use> of a fragment: what wallpapers are drawn with.
const char* const kShapes = "<defs><linearGradient id='g'><stop offset='0' stop-color='#ff0'/>"
                            "<stop offset='1' stop-color='#08f'/></linearGradient>"
                            "<rect id='r' width='10' height='6' fill='#c00'/></defs>"
                            "<rect x='4' y='4' width='40' height='20' fill='url(#g)'/>"
                            "<rect x='30' y='14' width='24' height='30' fill='#00a' fill-opacity='0.5'/>"
                            "<circle cx='16' cy='34' r='10' fill='#0a0'/>"
                            "<use xlink:href='#r' x='50' y='2'/>";

// Returns the path so that a call can be nested in `openSvg` or `openImageSource`. A second call
// with the same name gives the same path.
QString write(const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    writeBytes(path, bytes);
    return path;
}

// rsvg-convert's drawing of the document at `path`, premultiplied; null with
// the reason on failure.
QImage rsvgDrawing(const QString& path, QString* error)
{
    QProcess rsvg;
    // The program is looked up on the PATH, so a machine without it fails the comparison with a
    // message instead of passing by default.
    rsvg.start(QStringLiteral("rsvg-convert"), {QStringLiteral("--format=png"), path});
    // `waitForFinished` is false when the program could not start or ran over 60 seconds; a crash
    // and a non-zero exit need their own checks. The message joins `errorString`, which tells of a
    // failed start, with the program's own words from standard error.
    if (!rsvg.waitForFinished(60000) || rsvg.exitStatus() != QProcess::NormalExit || rsvg.exitCode() != 0) {
        *error = QStringLiteral("rsvg-convert: %1 %2")
                     .arg(rsvg.errorString(), QString::fromLocal8Bit(rsvg.readAllStandardError()));
        return {};
    }
    QImage image;
    // No early return is needed here: the image stays null when loading fails, and converting a
    // null image gives a null one, which the caller tests for.
    if (!image.loadFromData(rsvg.readAllStandardOutput(), "PNG"))
        *error = QStringLiteral("rsvg-convert gave no PNG");
    return image.convertToFormat(ImageSource::imageFormat);
}

// How far two drawings differ: the mean per channel, and the share of pixels
// off by more than a step of anti-aliasing.
struct Difference {
    // Averaged over the four channels, alpha included, in steps of 0 to 255.
    double mean = 0;
    // A fraction from 0 to 1, so the callers' 0.01 is one pixel in a hundred.
    double farShare = 0;
};

// Walks the pixels of `a` and reads `b` at the same places, so the callers compare sizes first.
// One pixel off by 40 in one channel of a 64 by 48 drawing adds 40 / 12288, about 0.003, to the
// mean and, if its `channelDistance` is over 16, 1 / 3072 to the far share. An empty `a` divides
// zero by zero, and the resulting NaN fails the callers' comparisons.
Difference differenceOf(const QImage& a, const QImage& b)
{
    qint64 sum = 0;
    qint64 far = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                   std::abs(qAlpha(p) - qAlpha(q));
            far += channelDistance(p, q) > 16 ? 1 : 0;
        }
    }
    const double pixels = double(a.width()) * a.height();
    return {double(sum) / (4 * pixels), double(far) / pixels};
}

// Goes straight to the reader without asking `claims`, so a document the kind would not claim,
// such as plain HTML, still has to be refused by `open` itself.
OpenedImage openSvg(const QString& path)
{
    return svgImageKind().open(path);
}

// A failed read gives a null image; the reason stays with the source, where callers fetch it
// through `errorString`.
QImage wholeDrawing(ImageSource& source)
{
    QImage image;
    return source.readRectInto(QRect(QPoint(0, 0), source.size()), image) ? image : QImage();
}

// A listening socket nobody is meant to reach: after the reads, whether
// anyone connected (the kernel completes a loopback connection at once).
class ListeningSocket {
public:
    // Non-blocking, so that `reached` can ask for a connection without waiting for one;
    // close-on-exec, so that a program started meanwhile does not inherit the socket.
    ListeningSocket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0))
    {
        // Zeroed, which leaves the port at 0: the kernel then picks a free one, and test runs side
        // by side do not collide.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The order matters: `getsockname` can tell the chosen port only after `bind`, and a
        // connection succeeds only after `listen`. The first failing call ends the chain, and
        // `qFatal` ends the program, since without the socket the network checks would prove
        // nothing.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("cannot listen on the loopback");
        // The kernel gives the port in network byte order; the URL built from it needs the host's
        // number.
        port_ = ntohs(address.sin_port);
    }
    ~ListeningSocket() { ::close(fd_); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    [[nodiscard]] int port() const { return port_; }
    // With nobody waiting, the non-blocking `accept4` returns -1 at once. A connection that the
    // other side has already closed still waits in the queue and counts. A true answer takes one
    // connection off the queue, so ask once, after the reads.
    [[nodiscard]] bool reached() const
    {
        const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            ::close(connection);
        return connection >= 0;
    }

private:
    int fd_;
    int port_ = 0;
};

// Zero or fewer times gives an empty array.
QByteArray repeated(const QByteArray& text, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Ten <use> of the level below at every level: 10^levels elements drawn.
QByteArray useLaughs(int levels)
{
    // The document grows by ten short elements a level while the drawing grows tenfold: with two
    // levels, `l2` holds ten uses of `l1`, which holds ten uses of `l0`, so 20 uses draw 100
    // rectangles. The levels sit in `<defs>`, so nothing is drawn until the last `<use>` names the
    // top one.
    QByteArray body = "<defs><rect id='l0' width='1' height='1'/>";
    for (int level = 1; level <= levels; ++level) {
        body += "<g id='l" + QByteArray::number(level) + "'>";
        body += repeated("<use xlink:href='#l" + QByteArray::number(level - 1) + "'/>", 10);
        body += "</g>";
    }
    return body + "</defs><use xlink:href='#l" + QByteArray::number(levels) + "'/>";
}

// A small opaque picture that decodes. It serves both as data inside a document and as the watched
// file, so a reader that did follow a reference would find a real image there.
QByteArray embeddedPng()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(qRgb(200, 10, 10));
    QByteArray png;
    // The buffer writes into `png` itself, and has to be open before `save`, which needs a
    // writable device.
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        qFatal("cannot make a PNG");
    return png;
}

// A PNG whose header reads and whose pixel data fails its checksum.
QByteArray damagedPng()
{
    QByteArray png = embeddedPng();
    // The chunk's data starts right after its four-letter type. The chunk's checksum covers that
    // data, so one changed byte breaks it, while the IHDR chunk before it stays whole and still
    // gives the size.
    const qsizetype data = png.indexOf("IDAT") + 4;
    // An exclusive or with a non-zero value changes the byte whatever it was.
    png[data] = char(png[data] ^ 0x55);
    return png;
}

}  // namespace

// Qt Test runs the private slots in the order declared, `initTestCase` before the tests, and calls
// a test once for each row that the slot of the same name ending in `_data` adds. A renamed test
// must keep that pairing, or it runs without its rows.
class SvgImageSourceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsLikeRsvg_data();
    void drawsLikeRsvg();
    void readsItsOwnSize_data();
    void readsItsOwnSize();
    void readsPartsAsTheWholeDrawingShows_data();
    void readsPartsAsTheWholeDrawingShows();
    void claimsByContent_data();
    void claimsByContent();
    void theWatchSeesWhatQtSvgReadsUnchecked();
    void refusesOrDrawsHostileDocuments_data();
    void refusesOrDrawsHostileDocuments();
    void drawsALargePictureABandAtATime();
};

void SvgImageSourceTest::initTestCase()
{
    // A failure here makes Qt Test skip the tests, which would otherwise write to a directory that
    // does not exist.
    QVERIFY(dir.isValid());
}

void SvgImageSourceTest::drawsLikeRsvg_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("shapes, px") << svg("width='64px' height='48px'", kShapes);
    // 128 / 64 is a scale of 2, so whole-pixel edges stay on whole pixels.
    QTest::newRow("shapes, unitless, viewBox scaled up") << svg("width='128' height='96' viewBox='0 0 64 48'", kShapes);
    // At 96 pixels an inch, 25.4 mm is 96 pixels and 12.7 mm is 48, a scale of 1.5. The viewBox is
    // 32 high, so the shapes reaching down to 44 are cut off.
    QTest::newRow("mm") << svg("width='25.4mm' height='12.7mm' viewBox='0 0 64 32'", kShapes);
    QTest::newRow("in") << svg("width='1in' height='0.75in' viewBox='0 0 64 48'", kShapes);
    // A point is 4/3 of a pixel: 48pt by 36pt is 64 by 48, the viewBox's own scale.
    QTest::newRow("pt") << svg("width='48pt' height='36pt' viewBox='0 0 64 48'", kShapes);
    QTest::newRow("viewBox only") << svg("viewBox='0 0 64 48'", kShapes);
    QTest::newRow("viewBox off the origin") << svg("viewBox='10 5 40 30'", kShapes);
    // The missing height keeps the viewBox's proportions: 96 * 48 / 64 = 72.
    QTest::newRow("width only, height from the viewBox") << svg("width='96' viewBox='0 0 64 48'", kShapes);
    QTest::newRow("percentages, the viewBox's size") << svg("width='100%' height='100%' viewBox='0 0 64 48'", kShapes);
    // The smaller scale wins, here 48 / 48 = 1, so the drawing is 64 wide and leaves 18 empty
    // pixels on either side.
    QTest::newRow("wider than its viewBox, centred") << svg("width='100' height='48' viewBox='0 0 64 48'", kShapes);
    // The axes scale apart: 100 / 64 = 1.5625 across and 1 down.
    QTest::newRow("aspect ignored") << svg("width='100' height='48' viewBox='0 0 64 48' preserveAspectRatio='none'",
                                           kShapes);
    // With `slice` the larger scale wins, here 1 and not 0.75, and `xMin` keeps the left 48 of the
    // 64 columns.
    QTest::newRow("sliced at the top left")
        << svg("width='48' height='48' viewBox='0 0 64 48' preserveAspectRatio='xMinYMin slice'", kShapes);
}

// Anti-aliasing differs between the renderers: a mean under half a step per
// channel, at most 1% of the pixels off by more than 16 (edges), and the
// inside of the flat shapes within one step (a gradient's rounding).
void SvgImageSourceTest::drawsLikeRsvg()
{
    QFETCH(QByteArray, document);
    const QString path = write(QStringLiteral("drawn.svg"), document);
    QString error;
    const QImage expected = rsvgDrawing(path, &error);
    QVERIFY2(!expected.isNull(), qPrintable(error));
    const OpenedImage opened = openSvg(path);
    // `error_or` and not `error()`: the message may be evaluated although the image opened, and
    // asking a held value for its error is undefined.
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    // Has to come before `differenceOf`, which reads both drawings at the same places.
    QCOMPARE((*opened)->size(), expected.size());
    const QImage drawn = wholeDrawing(**opened);
    QVERIFY2(!drawn.isNull(), qPrintable((*opened)->errorString()));
    QCOMPARE(drawn.format(), ImageSource::imageFormat);
    const Difference difference = differenceOf(drawn, expected);
    QVERIFY2(difference.mean < 0.5, qPrintable(QString::number(difference.mean)));
    QVERIFY2(difference.farShare <= 0.01, qPrintable(QString::number(difference.farShare)));
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            // Inside a flat shape: the pixel and its neighbours alike in rsvg's drawing.
            const QRect around = QRect(x - 1, y - 1, 3, 3) & drawn.rect();
            // On the border the square around the pixel is clipped to fewer than nine pixels, so
            // border pixels do not count as flat.
            bool flat = around.width() == 3 && around.height() == 3;
            for (int v = around.top(); flat && v <= around.bottom(); ++v) {
                for (int u = around.left(); flat && u <= around.right(); ++u)
                    flat = expected.pixel(u, v) == expected.pixel(x, y);
            }
            // Flatness is judged in rsvg's drawing alone, so a stray edge in ours inside a flat
            // shape still fails. Empty and translucent pixels are left to the mean and the far
            // share above.
            if (flat && qAlpha(expected.pixel(x, y)) == 255)
                QVERIFY2(channelDistance(drawn.pixel(x, y), expected.pixel(x, y)) <= 1,
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
        }
    }
}

void SvgImageSourceTest::readsItsOwnSize_data()
{
    QTest::addColumn<QByteArray>("size");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("px") << QByteArray("width='300px' height='200px'") << QSize(300, 200);
    // Sizes round up, so that a part of a pixel at the edge keeps its place: 300.5 gives 301, and
    // 199.2 gives 200.
    QTest::newRow("unitless, fractions up") << QByteArray("width='300.5' height='199.2'") << QSize(301, 200);
    // 210 * 96 / 25.4 = 793.7 and 297 * 96 / 25.4 = 1122.5, both rounded up.
    QTest::newRow("mm at 96 dpi") << QByteArray("width='210mm' height='297mm'") << QSize(794, 1123);
    // Exactly 96 and 192. Because sizes round up, a conversion that lands a hair above the whole
    // number would show here as one pixel too many.
    QTest::newRow("cm") << QByteArray("width='2.54cm' height='5.08cm'") << QSize(96, 192);
    QTest::newRow("in") << QByteArray("width='2in' height='1.5in'") << QSize(192, 144);
    QTest::newRow("pt") << QByteArray("width='72pt' height='36pt'") << QSize(96, 48);
    // A pica is 16 pixels: 6 * 16 = 96.
    QTest::newRow("pc") << QByteArray("width='6pc' height='3pc'") << QSize(96, 48);
    QTest::newRow("exponent") << QByteArray("width='1.2e2' height='4E1px'") << QSize(120, 40);
    QTest::newRow("viewBox only") << QByteArray("viewBox='0 0 1920 1080'") << QSize(1920, 1080);
    // The size is the last two numbers; the negative origin does not reduce it.
    QTest::newRow("viewBox with commas") << QByteArray("viewBox='-5,-5,640,480'") << QSize(640, 480);
    // A percentage has no page to refer to here and counts as no size given: the result is the
    // viewBox's 400 by 300, not half of it.
    QTest::newRow("percentages") << QByteArray("width='50%' height='50%' viewBox='0 0 400 300'") << QSize(400, 300);
    QTest::newRow("em falls back to the viewBox")
        << QByteArray("width='10em' height='10em' viewBox='0 0 40 30'") << QSize(40, 30);
    // The width follows from the viewBox: 600 * 400 / 300 = 800.
    QTest::newRow("height only") << QByteArray("height='600' viewBox='0 0 400 300'") << QSize(800, 600);
    QTest::newRow("one pixel") << QByteArray("width='0.3' height='0.3'") << QSize(1, 1);
}

void SvgImageSourceTest::readsItsOwnSize()
{
    QFETCH(QByteArray, size);
    QFETCH(QSize, expected);
    // The rectangle is there to show that content does not count towards the size: in the
    // one-pixel row it is larger than the picture.
    const OpenedImage opened = openSvg(write(QStringLiteral("size.svg"), svg(size, "<rect width='5' height='5'/>")));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    QCOMPARE((*opened)->size(), expected);
    QCOMPARE((*opened)->bitDepth(), 32);
    // Holds for a drawing whatever its shapes cover, since the reader paints no background of its
    // own.
    QVERIFY((*opened)->mayBeTransparent());
}

void SvgImageSourceTest::readsPartsAsTheWholeDrawingShows_data()
{
    QTest::addColumn<QSize>("scaled");
    // In the coordinates of the scaled picture, not of the document: at 16 by 12, the part from x
    // = 10 and 6 wide touches the right edge.
    QTest::addColumn<QRect>("part");
    const QSize whole(64, 48);
    QTest::newRow("top left corner") << whole << QRect(0, 0, 9, 7);
    // Runs to 75 by 59 in a picture of 64 by 48, so 9 by 9 pixels remain.
    QTest::newRow("bottom right corner, over the edge") << whole << QRect(55, 39, 20, 20);
    QTest::newRow("one pixel wide, last column") << whole << QRect(63, 0, 1, 48);
    QTest::newRow("one pixel high, last row") << whole << QRect(0, 47, 64, 1);
    QTest::newRow("a band across") << whole << QRect(0, 20, 64, 5);
    QTest::newRow("halved, whole") << QSize(32, 24) << QRect(0, 0, 32, 24);
    QTest::newRow("halved, bottom edge") << QSize(32, 24) << QRect(5, 18, 20, 6);
    QTest::newRow("a quarter, right edge") << QSize(16, 12) << QRect(10, 0, 6, 12);
    QTest::newRow("by 5/8, one pixel wide") << QSize(40, 30) << QRect(39, 0, 1, 30);
}

// A part at full size is the whole drawing's rectangle, pixel for pixel; a
// scaled part is drawn at its scale, which anti-aliasing makes differ from
// the whole drawing's area average at the edges: a mean under one step, at
// most 1% of the pixels off by more than 16.
void SvgImageSourceTest::readsPartsAsTheWholeDrawingShows()
{
    QFETCH(QSize, scaled);
    QFETCH(QRect, part);
    const OpenedImage opened = openSvg(write(QStringLiteral("parts.svg"), svg("width='64' height='48'", kShapes)));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    const QImage whole = wholeDrawing(**opened);
    QVERIFY(!whole.isNull());
    // A part over the edge is expected to come back cut to the picture, not padded to the size
    // asked for.
    const QRect clipped = part & QRect(QPoint(0, 0), scaled);
    const QImage read = (*opened)->readScaledPart(scaled, part);
    QVERIFY2(!read.isNull(), qPrintable((*opened)->errorString()));
    QCOMPARE(read.format(), ImageSource::imageFormat);
    if (scaled == whole.size()) {
        // Tolerance 0, and an empty string means no difference. Both ways of reading a part have
        // to agree with the whole drawing, so the rectangle is read again through `readRectInto`.
        QCOMPARE(firstDifference(read, whole.copy(clipped), 0), QString());
        QImage into;
        QVERIFY((*opened)->readRectInto(part, into));
        QCOMPARE(firstDifference(into, whole.copy(clipped), 0), QString());
        return;
    }
    // Averaged first and cut afterwards, so that pixels on the part's border are averaged as in
    // the whole picture.
    const QImage expected = areaAverage(whole, scaled).copy(clipped);
    QCOMPARE(read.size(), expected.size());
    // In small parts the far share allows no outlier at all: in the part 1 wide and 30 high, a
    // single far pixel is already 3.3%.
    const Difference difference = differenceOf(read, expected);
    QVERIFY2(difference.mean < 1.0, qPrintable(QString::number(difference.mean)));
    QVERIFY2(difference.farShare <= 0.01, qPrintable(QString::number(difference.farShare)));
}

void SvgImageSourceTest::claimsByContent_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("claimed");
    QTest::newRow("svg") << svg("width='1' height='1'", "") << true;
    QTest::newRow("declaration, comments and blanks first")
        << QByteArray("<?xml version='1.0' encoding='UTF-8'?>\n<!-- drawn by hand -->\n  \n<svg width='1' height='1'/>")
        << true;
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF<svg width='1' height='1'/>") << true;
    QTest::newRow("prefixed root") << QByteArray("<s:svg xmlns:s='http://www.w3.org/2000/svg'/>") << true;
    QTest::newRow("DTD first, refused on opening") << QByteArray("<!DOCTYPE svg [<!ENTITY a 'b'>]><svg/>") << true;
    QTest::newRow("head ends inside the root tag") << QByteArray("<svg width='1' heig") << true;
    // The tag is cut short, so the root has to be recognised from its name alone; the `<html>`
    // inside the comment must not be taken for it.
    QTest::newRow("head ends inside the root tag, after a comment")
        << QByteArray("<?xml version='1.0'?>\n<!-- <html> -->\n<svg:svg xmlns:svg='http://www.w3.org/2000/svg' wi")
        << true;
    // The reverse case: the `<svg` stands in a comment and the real root is another.
    QTest::newRow("head ends inside another root tag") << QByteArray("<!-- <svg  -->\n<html xmlns='a' wi") << false;
    QTest::newRow("html") << QByteArray("<html><svg/></html>") << false;
    // The length is given because the bytes contain zeros, at which a C string would end.
    QTest::newRow("gzip") << QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8) << false;
    QTest::newRow("text") << QByteArray("svg width='1'") << false;
    QTest::newRow("head ends in a comment") << QByteArray("<!-- a long comment") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // `a` is ten characters, and the seven entities from `b` to `h` multiply that by ten each
    // time, so `&h;` stands for 10^8 characters. The answer has to be no, without building that
    // text.
    QTest::newRow("laughs in the root's attribute, expanded within Qt's limit")
        << QByteArray("<!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
                      "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>"
                      "<!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'><!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'>]>"
                      "<svg id='&h;'/>")
        << false;
}

// The kind sits in the format table: a claimed file opens through it.
void SvgImageSourceTest::claimsByContent()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, claimed);
    // The empty name leaves the content alone to decide.
    QCOMPARE(svgImageKind().claims(QString(), head), claimed);
    // Opens the rows that are whole documents of 1 by 1 with a self-closed root: the one with a
    // declaration and the one with a byte order mark. Heads that are cut short, or lack a size,
    // would rightly fail to open.
    if (claimed && head.contains("width='1' height='1'") && head.contains("/>")) {
        // Named `.png` on purpose: the table has to find the SVG reader by the content, against
        // the extension.
        const OpenedImage opened = openImageSource(write(QStringLiteral("claimed.png"), head));
        QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
        QCOMPARE((*opened)->size(), QSize(1, 1));
    }
}

// The evidence below holds: Qt SVG, asked directly, opens the file a
// document names, and the watch counts it.
void SvgImageSourceTest::theWatchSeesWhatQtSvgReadsUnchecked()
{
    const QString watched = dir.filePath(QStringLiteral("watched.png"));
    writeBytes(watched, embeddedPng());
    // Created after the file is written, so that the test's own write is not counted.
    FileOpenCount opens(watched);
    QSvgRenderer renderer(
        svg("width='8' height='8'", "<image width='8' height='8' xlink:href='" + QFile::encodeName(watched) + "'/>"));
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels until it is filled.
    image.fill(0);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    // The control for the hostile documents below: a count of 0 there means something only as long
    // as this one is above 0.
    QVERIFY(opens.take() > 0);
}

void SvgImageSourceTest::refusesOrDrawsHostileDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    // `WATCHED` and `URL` in the documents are placeholders: the test puts in the watched file's
    // path and the listening socket's address, which are not known until it runs.
    QTest::addColumn<QString>("reason");  // part of the refusal; empty when drawn
    const QByteArray size = "width='32' height='32'";
    // From `haha`, the eight entities `b` to `i` multiply by ten: 4 * 10^8 characters if expanded.
    // `repeated` with a count of 1 adds its text once and makes it a QByteArray, which the `+`
    // after a plain literal needs.
    const QByteArray laughs = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'haha'>" +
                              repeated("<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>", 1) +
                              "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
                              "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>"
                              "<!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'><!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'>"
                              "<!ENTITY i '&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;'>]>" +
                              svg(size, "<text>&i;</text>");
    const QByteArray image = "<image width='32' height='32' xlink:href='";
    QTest::newRow("billion laughs") << laughs << "DTD";
    QTest::newRow("DTD with an entity") << "<!DOCTYPE svg [<!ENTITY w 'WATCHED'>]>" + svg(size, "") << "DTD";
    QTest::newRow("external DTD") << "<!DOCTYPE svg SYSTEM 'WATCHED'>" + svg(size, "") << "DTD";
    QTest::newRow("undeclared entity") << svg(size, "<g>&nbsp;</g>") << "not well-formed";
    QTest::newRow("image, absolute file") << svg(size, image + "WATCHED'/>") << "refers to";
    QTest::newRow("image, file URL") << svg(size, image + "file://WATCHED'/>") << "refers to";
    QTest::newRow("image, relative file") << svg(size, image + "watched.png'/>") << "refers to";
    QTest::newRow("image, http") << svg(size, image + "URL'/>") << "refers to";
    QTest::newRow("image, blank before data:") << svg(size, image + " data:image/png;base64,AAAA'/>") << "refers to";
    QTest::newRow("image of a fragment, a file name to Qt") << svg(size, image + "#watched.png'/>") << "refers to";
    QTest::newRow("image, href under another prefix")
        << svg(size, "<image width='9' height='9' xmlns:l='http://www.w3.org/1999/xlink' l:href='WATCHED'/>")
        << "refers to";
    QTest::newRow("image, xlink's prefix never declared")
        << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'>"
                      "<image width='9' height='9' xlink:href='WATCHED'/></svg>")
        << "refers to";
    // The counterpart of the row above: the same undeclared prefix is no ground for refusal when
    // the link stays inside the document.
    QTest::newRow("xlink's prefix never declared, a fragment, drawn")
        << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'><rect id='r' width='2' "
                      "height='2'/><use xlink:href='#r' x='4'/></svg>")
        << QString();
    QTest::newRow("image, plain href") << svg(size, "<image width='9' height='9' href='WATCHED'/>") << "refers to";
    QTest::newRow("use of another document") << svg(size, "<use xlink:href='URL#a'/>") << "refers to";
    QTest::newRow("SVG inside data:") << svg(size, image + "data:image/svg+xml;base64," +
                                                       svg(size, image + "WATCHED'/>").toBase64() + "'/>")
                                      << "embeds data";
    QTest::newRow("SVG inside data:, percent-encoded")
        << svg(size, image + "data:image/svg+xml," + QUrl::toPercentEncoding(svg(size, image + "WATCHED'/>")) + "'/>")
        << "embeds data";
    // The data starts at the first comma, so it is the SVG, although `base64,` and a sound PNG
    // follow it. Looking for `base64,` alone would find the harmless picture and miss the other.
    QTest::newRow("SVG behind a picture's base64,")
        << svg(size, image + "data:," + QUrl::toPercentEncoding(svg(size, image + "WATCHED'/>")) + "base64," +
                         embeddedPng().toBase64() + "'/>")
        << "embeds data";
    // The header of this PNG is sound, so refusing it on opening takes a decoding of its pixels,
    // not just a look at its size.
    QTest::newRow("embedded PNG damaged in its pixels")
        << svg(size, image + "data:image/png;base64," + damagedPng().toBase64() + "'/>") << "does not decode";
    QTest::newRow("data: with no comma") << svg(size, image + "data:image/png'/>") << "no comma";
    QTest::newRow("embedded PNG, drawn") << svg(size,
                                                image + "data:image/png;base64," + embeddedPng().toBase64() + "'/>")
                                         << QString();
    QTest::newRow("stylesheet PI") << "<?xml-stylesheet type='text/css' href='WATCHED'?>" + svg(size, "")
                                   << "style sheet";
    QTest::newRow("@import") << svg(size, "<style>@import url(WATCHED);</style>") << "imports";
    QTest::newRow("@import in CDATA") << svg(size, "<style><![CDATA[@import 'URL';]]></style>") << "imports";
    QTest::newRow("url() of a file in a style")
        << svg(size, "<style>rect { fill: url('WATCHED#g') }</style>") << "refers to";
    QTest::newRow("url() of a file in an attribute")
        << svg(size, "<rect width='9' height='9' fill='url(URL)'/>") << "refers to";
    // The document holds `u\72l`; hexadecimal 72 is the letter r, so CSS reads it as `url`. The
    // escape itself is the reason for refusal, not the address behind it.
    QTest::newRow("escaped url()") << svg(size, "<rect style='fill: u\\72l(URL)'/>") << "escape";
    QTest::newRow("url() of a fragment, drawn")
        << svg(size, "<linearGradient id='g'/><rect width='9' height='9' style='fill:url(#g)'/>") << QString();
    QTest::newRow("no size") << svg("", "<rect width='9' height='9'/>") << "no size";
    QTest::newRow("empty viewBox, no size") << svg("viewBox='0 0 0 0'", "") << "no size";
    QTest::newRow("huge size") << svg("width='100000' height='100000'", "") << "too large";
    // One column more than the 8192 by 8192 picture that the last test opens, so the two together
    // pin the limit.
    QTest::newRow("just over the limit") << svg("width='8193' height='8192'", "") << "too large";
    // XML forbids a double hyphen inside a comment, so this text is malformed too; the expected
    // reason shows that the length is checked before the parsing.
    QTest::newRow("a document over 16 MB")
        << svg(size, "<!--" + QByteArray(17 * 1024 * 1024, '-') + "->") << "larger than";
    // The closing tag with its newline is 7 bytes and the last `<use>` is 35, so cutting 40 leaves
    // the document ending in `<u`.
    QTest::newRow("truncated") << svg(size, kShapes).chopped(40) << "not well-formed";
    QTest::newRow("mismatched tags") << svg(size, "<g><rect></g></rect>") << "not well-formed";
    QTest::newRow("not svg") << QByteArray("<html/>") << "no SVG";
    // 10^9 rectangles from a few kilobytes; the next row, with 10^4, has to be drawn, so the bound
    // lies between them.
    QTest::newRow("uses multiplied a billion times") << svg(size, useLaughs(9)) << "draws more than";
    QTest::newRow("uses multiplied, within bounds, drawn") << svg(size, useLaughs(4)) << QString();
    QTest::newRow("use of itself") << svg(size, "<g id='a'><use xlink:href='#a'/></g>") << "inside itself";
    QTest::newRow("uses in a ring") << svg(size, "<use id='a' xlink:href='#b'/><use id='b' xlink:href='#a'/>")
                                    << "inside itself";
    QTest::newRow("nested 100000 deep") << svg(size, repeated("<g>", 100000) + repeated("</g>", 100000)) << "nests";
    // The elements lie side by side, so the document itself is shallow, but drawing `u1999` passes
    // through 1999 references down to `u0`. Depth has to be counted along the references as well
    // as in the tags.
    QTest::newRow("a long chain of uses") << [] {
        QByteArray chain = "<rect id='u0' width='1' height='1'/>";
        for (int i = 1; i < 2000; ++i)
            chain += "<use id='u" + QByteArray::number(i) + "' xlink:href='#u" + QByteArray::number(i - 1) + "'/>";
        return svg("width='32' height='32'", chain);
    }() << "nests what it draws";
    QTest::newRow("text, with no display to draw it") << svg(size, "<text x='1' y='9'>Kelvo</text>") << "text";
}

// Nothing the document names is opened (the watched file) or reached (the
// listening socket), refused or drawn, within a small memory bound.
void SvgImageSourceTest::refusesOrDrawsHostileDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, reason);
    const QString watched = dir.filePath(QStringLiteral("watched.png"));
    writeBytes(watched, embeddedPng());
    // Made before the placeholders are filled in, since the port is the kernel's choice.
    const ListeningSocket socket;
    document.replace("WATCHED", QFile::encodeName(watched));
    document.replace("URL", "http://127.0.0.1:" + QByteArray::number(socket.port()) + "/watched.png");
    const QString path = write(QStringLiteral("hostile.svg"), document);
    // Starts counting after the watched file is written, and stays alive through opening and
    // drawing.
    FileOpenCount opens(watched);
    // A peak does not go down again, so the difference at the end is what opening and drawing
    // added above the highest point so far. Taken after the document is built and written, to
    // leave out the test's own copies.
    const long before = peakRssKilobytes();

    const OpenedImage opened = openSvg(path);
    if (reason.isEmpty()) {
        QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
        // Opening alone would not show what is read while painting, so the accepted documents are
        // drawn whole and scaled before the counts are looked at.
        QVERIFY2(!wholeDrawing(**opened).isNull(), qPrintable((*opened)->errorString()));
        QVERIFY(!(*opened)->readScaledPart(QSize(7, 5), QRect(0, 0, 7, 5)).isNull());
    } else {
        QVERIFY(!opened.has_value());
        // Compares a part of the message, so that a document refused for some other reason fails
        // the row.
        QVERIFY2(opened.error().contains(reason), qPrintable(opened.error()));
    }
    QCOMPARE(opens.take(), 0);
    QVERIFY(!socket.reached());
    // 30 MB, in kilobytes as the peak is.
    QCOMPARE_LE(peakRssKilobytes() - before, 30 * 1024);
}

// A picture as large as the limit allows is drawn a band at a time: reading
// a band or a small scaled part never holds the picture.
void SvgImageSourceTest::drawsALargePictureABandAtATime()
{
    const OpenedImage opened =
        openSvg(write(QStringLiteral("large.svg"), svg("width='8192' height='8192' viewBox='0 0 64 64'", kShapes)));
    QVERIFY2(opened.has_value(), qPrintable(opened.error_or(QString())));
    const long before = peakRssKilobytes();
    QImage band;
    // Starts at row 2560 = 20 * 128, so row 64 of the band is at 20.5 in the drawing, and column
    // 40 * 128 + 64 is at 40.5.
    QVERIFY((*opened)->readRectInto(QRect(0, 2560, 8192, 256), band));
    QCOMPARE(band.size(), QSize(8192, 256));
    // Here a unit is 1024 / 64 = 16 pixels, so the same point is 8 pixels past 40 * 16 across and
    // 20 * 16 down.
    const QImage part = (*opened)->readScaledPart(QSize(1024, 1024), QRect(0, 0, 1024, 512));
    QCOMPARE(part.size(), QSize(1024, 512));
    QCOMPARE_LE(peakRssKilobytes() - before, 30 * 1024);
    // Both show the point (40.5, 20.5) of the drawing alike: each is drawn
    // where the whole picture would show it.
    QCOMPARE_LE(channelDistance(band.pixel(40 * 128 + 64, 64), part.pixel(40 * 16 + 8, 20 * 16 + 8)), 2);
    // Two empty images would agree as well; the gradient and the translucent rectangle both cover
    // this point, so something has to be there.
    QCOMPARE_NE(qAlpha(band.pixel(40 * 128 + 64, 64)), 0);
}

// Runs with a QCoreApplication and no display, the condition under which the row with text expects
// its refusal.
QTEST_GUILESS_MAIN(SvgImageSourceTest)
#include "tst_svgimagesource.moc"
