// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The few ISO-BMFF boxes that lead to the primary item's data: meta, pitm,
// iinf with its infe entries, iloc, and idat. Every read is bounded by the
// bytes there are.

#include "platform/image/heifgrid.h"

#include <vector>

namespace {

// Big-endian fields read one after another; a read past the end gives 0 and
// marks the reader failed.
class Fields {
public:
    explicit Fields(QByteArrayView bytes) : bytes_(bytes) {}

    quint64 read(int size)
    {
        const QByteArrayView field = take(size);
        quint64 value = 0;
        for (const char byte : field)
            value = value << 8 | uchar(byte);
        return value;
    }
    QByteArrayView take(qint64 size)
    {
        if (size < 0 || size > remaining()) {
            failed_ = true;
            at_ = bytes_.size();
            return {};
        }
        const QByteArrayView field = bytes_.sliced(at_, qsizetype(size));
        at_ += qsizetype(size);
        return field;
    }
    [[nodiscard]] qint64 remaining() const { return bytes_.size() - at_; }
    [[nodiscard]] bool failed() const { return failed_; }

private:
    QByteArrayView bytes_;
    qsizetype at_ = 0;
    bool failed_ = false;
};

struct Box {
    QByteArrayView type;
    QByteArrayView body;
};

// The boxes laid end to end in `bytes`, up to the first that does not fit.
std::vector<Box> boxesIn(QByteArrayView bytes)
{
    std::vector<Box> boxes;
    Fields in(bytes);
    while (in.remaining() >= 8) {
        quint64 size = in.read(4);
        const QByteArrayView type = in.take(4);
        quint64 header = 8;
        if (size == 1) {
            size = in.read(8);
            header = 16;
        } else if (size == 0) {
            size = quint64(in.remaining()) + header;  // to the end of the file
        }
        if (in.failed() || size < header || size - header > quint64(in.remaining()))
            break;
        boxes.push_back({type, in.take(qint64(size - header))});
    }
    return boxes;
}

std::optional<QByteArrayView> bodyOf(const std::vector<Box>& boxes, QByteArrayView type)
{
    for (const Box& box : boxes) {
        if (box.type == type)
            return box.body;
    }
    return std::nullopt;
}

// A full box's version, its flags skipped.
int versionOf(Fields& in)
{
    const int version = int(in.read(1));
    (void)in.read(3);
    return version;
}

std::optional<quint32> primaryItem(QByteArrayView pitm)
{
    Fields in(pitm);
    const quint32 id = quint32(in.read(versionOf(in) == 0 ? 2 : 4));
    return in.failed() ? std::nullopt : std::optional(id);
}

std::optional<QByteArrayView> itemType(QByteArrayView iinf, quint32 item)
{
    Fields in(iinf);
    const int version = versionOf(in);
    (void)in.read(version == 0 ? 2 : 4);  // the entry count; the boxes tell
    for (const Box& entry : boxesIn(in.take(in.remaining()))) {
        Fields infe(entry.body);
        const int entryVersion = versionOf(infe);
        if (entry.type != "infe" || entryVersion < 2)
            continue;
        const quint32 id = quint32(infe.read(entryVersion == 2 ? 2 : 4));
        (void)infe.read(2);  // protection index
        const QByteArrayView type = infe.take(4);
        if (!infe.failed() && id == item)
            return type;
    }
    return std::nullopt;
}

// Where the first extent of `item` lies: in the file, or in the idat box.
struct Extent {
    bool inIdat = false;
    quint64 offset = 0;
    quint64 length = 0;
};

std::optional<Extent> itemExtent(QByteArrayView iloc, quint32 item)
{
    Fields in(iloc);
    const int version = versionOf(in);
    const int sizes = int(in.read(1));
    const int more = int(in.read(1));
    const int offsetSize = sizes >> 4;
    const int lengthSize = sizes & 15;
    const int baseSize = more >> 4;
    const int indexSize = version == 1 || version == 2 ? more & 15 : 0;
    const int idSize = version < 2 ? 2 : 4;
    const quint64 items = in.read(idSize);
    for (quint64 i = 0; i < items && !in.failed(); ++i) {
        const quint32 id = quint32(in.read(idSize));
        const int method = version == 1 || version == 2 ? int(in.read(2) & 15) : 0;
        (void)in.read(2);  // data reference
        const quint64 base = in.read(baseSize);
        const quint64 extents = in.read(2);
        std::optional<Extent> first;
        for (quint64 e = 0; e < extents && !in.failed(); ++e) {
            (void)in.read(indexSize);
            const quint64 offset = in.read(offsetSize);
            const quint64 length = in.read(lengthSize);
            if (!first)
                first = Extent{method == 1, base + offset, length};
        }
        if (id == item && !in.failed())
            return first;
    }
    return std::nullopt;
}

std::optional<HeifGrid> gridOf(QByteArrayView data)
{
    Fields in(data);
    (void)in.read(1);  // version
    const int fieldSize = (in.read(1) & 1) ? 4 : 2;
    HeifGrid grid;
    grid.rows = int(in.read(1)) + 1;
    grid.columns = int(in.read(1)) + 1;
    grid.width = qint64(in.read(fieldSize));
    grid.height = qint64(in.read(fieldSize));
    return in.failed() ? std::nullopt : std::optional(grid);
}

// The bytes of `extent`, or none when they do not all lie in the file or
// the idat box.
std::optional<QByteArrayView> extentBytes(QByteArrayView file, QByteArrayView idat, const Extent& extent)
{
    const QByteArrayView from = extent.inIdat ? idat : file;
    if (extent.offset > quint64(from.size()))
        return std::nullopt;
    const quint64 rest = quint64(from.size()) - extent.offset;
    if (extent.length > rest)
        return std::nullopt;
    const quint64 length = extent.length == 0 ? rest : extent.length;
    return from.sliced(qsizetype(extent.offset), qsizetype(length));
}

}  // namespace

Result<std::optional<HeifGrid>> primaryGrid(QByteArrayView bytes)
{
    const std::optional<QByteArrayView> meta = bodyOf(boxesIn(bytes), "meta");
    if (!meta || meta->size() < 4)
        return std::optional<HeifGrid>();
    const std::vector<Box> boxes = boxesIn(meta->sliced(4));
    const std::optional<QByteArrayView> pitm = bodyOf(boxes, "pitm");
    const std::optional<QByteArrayView> iinf = bodyOf(boxes, "iinf");
    const std::optional<QByteArrayView> iloc = bodyOf(boxes, "iloc");
    const std::optional<quint32> item = pitm ? primaryItem(*pitm) : std::nullopt;
    if (!item || !iinf || !iloc || itemType(*iinf, *item) != QByteArrayView("grid"))
        return std::optional<HeifGrid>();
    const std::optional<Extent> extent = itemExtent(*iloc, *item);
    const std::optional<QByteArrayView> data =
        extent ? extentBytes(bytes, bodyOf(boxes, "idat").value_or(QByteArrayView()), *extent) : std::nullopt;
    const std::optional<HeifGrid> grid = data ? gridOf(*data) : std::nullopt;
    if (!grid)
        return Unexpected(QStringLiteral("The HEIF picture's grid cannot be read from its boxes"));
    return grid;
}
