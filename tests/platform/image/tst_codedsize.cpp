// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The coded size of HEVC and AV1 streams, from sequence headers written
// here bit by bit: the layouts the encoders the suite has never write
// (sub-layers, timing and decoder model information, operating points,
// extension headers), a larger header in the item's data than in its
// configuration, and headers cut short.

#include "platform/image/codedsize.h"

#include <QTest>

#include <vector>

namespace {

// Bits written most significant first.
class BitWriter {
public:
    void put(quint64 value, int count)
    {
        // Past 64 bits a value has only zeros (a long run of reserved bits).
        for (int i = count - 1; i >= 0; --i)
            bits_.push_back(i < 64 && (value >> i & 1) != 0);
    }
    // Exp-Golomb ue(v).
    void golomb(quint64 value)
    {
        const quint64 code = value + 1;
        const int length = 64 - __builtin_clzll(code);
        put(0, length - 1);
        put(code, length);
    }
    QByteArray bytes() const
    {
        QByteArray out((qsizetype(bits_.size()) + 7) / 8, '\0');
        for (size_t i = 0; i < bits_.size(); ++i)
            out[qsizetype(i / 8)] = char(uchar(out[qsizetype(i / 8)]) | (bits_[i] ? 0x80 >> (i % 8) : 0));
        return out;
    }

private:
    std::vector<bool> bits_;
};

struct SubLayer {
    bool profile = false;
    bool level = false;
};

// A sequence parameter set NAL unit, emulation prevention bytes inserted,
// with an all-zero profile so that there are runs of zeros to escape.
QByteArray spsUnit(int chroma, quint32 width, quint32 height, const std::vector<SubLayer>& subLayers = {})
{
    BitWriter out;
    out.put(0, 4);
    out.put(quint64(subLayers.size()), 3);
    out.put(1, 1);
    out.put(0, 88);
    out.put(120, 8);  // level 4
    for (const SubLayer& layer : subLayers)
        out.put(quint64(layer.profile) << 1 | quint64(layer.level), 2);
    if (!subLayers.empty())
        out.put(0, 2 * (8 - int(subLayers.size())));
    for (const SubLayer& layer : subLayers)
        out.put(0, (layer.profile ? 88 : 0) + (layer.level ? 8 : 0));
    out.golomb(0);
    out.golomb(quint64(chroma));
    if (chroma == 3)
        out.put(0, 1);
    out.golomb(width);
    out.golomb(height);
    out.put(1, 1);  // conformance window and the rest, not read
    QByteArray nal("\x42\x01", 2);
    int zeros = 0;
    for (const char byte : out.bytes()) {
        if (zeros == 2 && uchar(byte) <= 3) {
            nal.append('\x03');
            zeros = 0;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        nal.append(byte);
    }
    return nal;
}

QByteArray be16(int value)
{
    return QByteArray(1, char(value >> 8)) + char(value & 0xFF);
}

// An hvcC box's body holding `units` in one array, with 4-byte lengths.
QByteArray hvcC(const std::vector<QByteArray>& units, int bitDepth = 8)
{
    QByteArray box(22, '\0');
    box[0] = 1;
    box[17] = char(0xF8 | (bitDepth - 8));
    box[18] = char(0xF8 | (bitDepth - 8));
    box[21] = char(0x0F);
    box.append(char(units.empty() ? 0 : 1));
    if (!units.empty()) {
        box.append(char(0x21)).append(be16(int(units.size())));
        for (const QByteArray& unit : units)
            box.append(be16(int(unit.size()))).append(unit);
    }
    return box;
}

QByteArray lengthPrefixed(const QByteArray& unit)
{
    return QByteArray(2, '\0') + be16(int(unit.size())) + unit;
}

// What a sequence header adds before its size fields.
enum class Av1Layout { ReducedStill, Plain, TimingAndDecoderModel };

QByteArray sequenceHeaderPayload(Av1Layout layout, quint32 width, quint32 height)
{
    BitWriter out;
    out.put(0, 3);  // profile
    out.put(layout == Av1Layout::ReducedStill, 1);
    out.put(layout == Av1Layout::ReducedStill, 1);
    if (layout == Av1Layout::ReducedStill) {
        out.put(8, 5);
    } else if (layout == Av1Layout::Plain) {
        out.put(0, 1);  // no timing information
        out.put(0, 1);  // no initial display delay
        out.put(0, 5);  // one operating point
        out.put(0, 12);
        out.put(4, 5);
    } else {
        out.put(1, 1);
        out.put(1001, 32);
        out.put(60000, 32);
        out.put(1, 1);
        out.put(0, 4);  // uvlc() of 15: four zeros, then 10000
        out.put(16, 5);
        out.put(1, 1);  // a decoder model, buffer delays of 10 bits
        out.put(9, 5);
        out.put(90000, 32);
        out.put(31, 5);
        out.put(31, 5);
        out.put(1, 1);  // initial display delays
        out.put(1, 5);  // two operating points
        out.put(0x103, 12);
        out.put(9, 5);  // a level past 7, with its tier
        out.put(1, 1);
        out.put(1, 1);  // this one's decoder model
        out.put(700, 10);
        out.put(300, 10);
        out.put(1, 1);  // low delay
        out.put(0, 1);  // no display delay
        out.put(0x101, 12);
        out.put(4, 5);
        out.put(0, 1);  // no decoder model
        out.put(1, 1);  // a display delay
        out.put(3, 4);
    }
    out.put(15, 4);
    out.put(15, 4);
    out.put(width - 1, 16);
    out.put(height - 1, 16);
    out.put(0x5A, 8);  // the rest, not read
    return out.bytes();
}

// An OBU with its size, and an extension header when `extended`.
QByteArray obu(int type, const QByteArray& payload, bool extended = false)
{
    QByteArray unit(1, char(type << 3 | (extended ? 4 : 0) | 2));
    if (extended)
        unit.append('\x08');
    for (qsizetype size = payload.size();; size >>= 7) {
        unit.append(char((size & 0x7F) | (size > 0x7F ? 0x80 : 0)));
        if (size <= 0x7F)
            break;
    }
    return unit + payload;
}

QByteArray av1C(int flags, const QByteArray& configObus = {})
{
    return QByteArray("\x81\x08", 2) + char(flags) + '\0' + configObus;
}

const QByteArray kTemporalDelimiter("\x12\x00", 2);

}  // namespace

class CodedSizeTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheCodedSize_data();
    void readsTheCodedSize();
};

namespace {

void addHevcRows()
{
    const QByteArray large = spsUnit(1, 8192, 4320);
    QTest::newRow("HEVC, 4:2:0") << false << hvcC({large}) << QByteArray() << QSize(8192, 4320) << 3;
    QTest::newRow("HEVC, two sub-layers, profile and levels")
        << false << hvcC({spsUnit(1, 4000, 3000, {{true, true}, {false, true}})}) << QByteArray() << QSize(4000, 3000)
        << 3;
    QTest::newRow("HEVC, seven sub-layers, neither")
        << false << hvcC({spsUnit(1, 4000, 3000, std::vector<SubLayer>(7))}) << QByteArray() << QSize(4000, 3000) << 3;
    QTest::newRow("HEVC, 4:4:4 with its colour plane flag")
        << false << hvcC({spsUnit(3, 640, 480)}) << QByteArray() << QSize(640, 480) << 3;
    QTest::newRow("HEVC, grey, 10 bits") << false << hvcC({spsUnit(0, 640, 480)}, 10) << QByteArray() << QSize(640, 480)
                                         << 2;
    QTest::newRow("HEVC, a larger one in the item's data")
        << false << hvcC({spsUnit(1, 64, 64)}) << lengthPrefixed(QByteArray("\x26\x01\xAF", 3)) + lengthPrefixed(large)
        << QSize(8192, 4320) << 3;
    QTest::newRow("HEVC, cut in its size")
        << false << hvcC({spsUnit(1, 8192, 4320).first(16)}) << QByteArray() << QSize() << 0;
    QTest::newRow("HEVC, no parameter set")
        << false << hvcC({}) << lengthPrefixed(QByteArray("\x26\x01\xAF", 3)) << QSize() << 0;
    QTest::newRow("HEVC, a configuration cut short")
        << false << hvcC({large}).first(20) << QByteArray() << QSize() << 0;
}

void addAv1Rows()
{
    const QByteArray large = obu(1, sequenceHeaderPayload(Av1Layout::Plain, 8192, 4320));
    QTest::newRow("AV1, in the data, after a temporal delimiter")
        << true << av1C(0) << kTemporalDelimiter + large + obu(6, "frame") << QSize(8192, 4320) << 3;
    QTest::newRow("AV1, a reduced still picture header")
        << true << av1C(0) << obu(1, sequenceHeaderPayload(Av1Layout::ReducedStill, 300, 200)) << QSize(300, 200) << 3;
    QTest::newRow("AV1, timing, decoder model and two operating points")
        << true << av1C(0) << obu(1, sequenceHeaderPayload(Av1Layout::TimingAndDecoderModel, 1920, 1080))
        << QSize(1920, 1080) << 3;
    QTest::newRow("AV1, in the configuration, with an extension header")
        << true << av1C(0, obu(1, sequenceHeaderPayload(Av1Layout::Plain, 640, 480), true)) << obu(6, "frame")
        << QSize(640, 480) << 3;
    QTest::newRow("AV1, grey, high bit depth") << true << av1C(0x50) << large << QSize(8192, 4320) << 2;
    QTest::newRow("AV1, a larger one in the data than in the configuration")
        << true << av1C(0, obu(1, sequenceHeaderPayload(Av1Layout::Plain, 64, 64))) << kTemporalDelimiter + large
        << QSize(8192, 4320) << 3;
    QTest::newRow("AV1, cut in its size")
        << true << av1C(0) << obu(1, sequenceHeaderPayload(Av1Layout::Plain, 64, 64).first(5)) << QSize() << 0;
    QTest::newRow("AV1, no sequence header") << true << av1C(0) << kTemporalDelimiter + obu(6, "frame") << QSize() << 0;
    QTest::newRow("AV1, a configuration cut short") << true << av1C(0).first(3) << large << QSize() << 0;
}

}  // namespace

void CodedSizeTest::readsTheCodedSize_data()
{
    QTest::addColumn<bool>("av1");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("size");  // empty: refused
    QTest::addColumn<int>("bufferBytesPerPixel");
    addHevcRows();
    addAv1Rows();
}

void CodedSizeTest::readsTheCodedSize()
{
    QFETCH(bool, av1);
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, data);
    QFETCH(QSize, size);
    QFETCH(int, bufferBytesPerPixel);
    const Result<CodedSize> coded = av1 ? av1CodedSize(config, data) : hevcCodedSize(config, data);
    QCOMPARE(coded.has_value(), !size.isEmpty());
    if (!coded) {
        QVERIFY2(coded.error().startsWith(QLatin1String("Cannot read the HEIF picture's coded size")),
                 qPrintable(coded.error()));
        return;
    }
    QCOMPARE(QSize(int(coded->width), int(coded->height)), size);
    QCOMPARE(coded->bufferBytes(), qint64(size.width()) * size.height() * bufferBytesPerPixel);
}

QTEST_GUILESS_MAIN(CodedSizeTest)
#include "tst_codedsize.moc"
