// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The few ISO-BMFF boxes that lead to the primary item's data and to the
// images a decode of it decodes: meta, pitm, iinf with its infe entries,
// iloc, idat, iprp with its properties, and iref. Every read is bounded by
// the bytes there are.

#include "platform/image/heifgrid.h"
#include "platform/image/bytefields.h"
#include "platform/image/codedsize.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

struct Box {
    QByteArrayView type;
    QByteArrayView body;
};

// The boxes laid end to end in `bytes`, the last cut to the bytes there are.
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
        if (in.failed() || size < header)
            break;
        // libheif reads a box that passes its parent's end as far as it
        // needs: so is it read here.
        boxes.push_back({type, in.take(std::min(qint64(size - header), in.remaining()))});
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

// Every item's type, by its id; the first entry of an id counts.
std::map<quint32, QByteArrayView> itemTypes(QByteArrayView iinf)
{
    std::map<quint32, QByteArrayView> types;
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
        if (!infe.failed())
            types.emplace(id, type);
    }
    return types;
}

std::optional<QByteArrayView> itemType(QByteArrayView iinf, quint32 item)
{
    const std::map<quint32, QByteArrayView> types = itemTypes(iinf);
    const auto found = types.find(item);
    return found == types.end() ? std::nullopt : std::optional(found->second);
}

// Where an extent of an item lies: in the file, or in the idat box.
struct Extent {
    bool inIdat = false;
    quint64 offset = 0;
    quint64 length = 0;
};

// Every item's extents, by its id; the first entry of an id counts.
std::map<quint32, std::vector<Extent>> itemExtents(QByteArrayView iloc)
{
    std::map<quint32, std::vector<Extent>> items;
    Fields in(iloc);
    const int version = versionOf(in);
    const int sizes = int(in.read(1));
    const int more = int(in.read(1));
    const int offsetSize = sizes >> 4;
    const int lengthSize = sizes & 15;
    const int baseSize = more >> 4;
    const int indexSize = version == 1 || version == 2 ? more & 15 : 0;
    const int idSize = version < 2 ? 2 : 4;
    const quint64 count = in.read(idSize);
    for (quint64 i = 0; i < count && !in.failed(); ++i) {
        const quint32 id = quint32(in.read(idSize));
        const int method = version == 1 || version == 2 ? int(in.read(2) & 15) : 0;
        (void)in.read(2);  // data reference
        const quint64 base = in.read(baseSize);
        // Extents of no bytes are all the same one: counting them would
        // walk 65535 of them for nothing.
        const quint64 extents =
            indexSize + offsetSize + lengthSize == 0 ? std::min<quint64>(in.read(2), 1) : in.read(2);
        std::vector<Extent> found;
        for (quint64 e = 0; e < extents && !in.failed(); ++e) {
            (void)in.read(indexSize);
            const quint64 offset = in.read(offsetSize);
            const quint64 length = in.read(lengthSize);
            found.push_back(Extent{method == 1, base + offset, length});
        }
        if (!in.failed())
            items.emplace(id, std::move(found));
    }
    return items;
}

std::optional<Extent> itemExtent(QByteArrayView iloc, quint32 item)
{
    const std::map<quint32, std::vector<Extent>> items = itemExtents(iloc);
    const auto found = items.find(item);
    if (found == items.end() || found->second.empty())
        return std::nullopt;
    return found->second.front();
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

// The meta box's items as a decode follows them: their types, data,
// properties and references.
struct Items {
    QByteArrayView file;
    QByteArrayView idat;
    std::map<quint32, QByteArrayView> types;
    std::map<quint32, std::vector<Extent>> extents;
    std::vector<Box> properties;
    std::map<quint32, std::vector<int>> associations;  // 1-based property indices
    std::map<quint32, std::vector<quint32>> derived;   // dimg: the images an item is made of
    std::multimap<quint32, quint32> auxiliary;         // auxl: an image and its auxiliary images
};

void readAssociations(QByteArrayView ipma, std::map<quint32, std::vector<int>>& associations)
{
    Fields in(ipma);
    const int version = int(in.read(1));
    const bool wide = (in.read(3) & 1) != 0;
    const quint64 entries = in.read(4);
    for (quint64 i = 0; i < entries && !in.failed(); ++i) {
        const quint32 item = quint32(in.read(version < 1 ? 2 : 4));
        const int count = int(in.read(1));
        std::vector<int>& indices = associations[item];
        for (int a = 0; a < count && !in.failed(); ++a)
            indices.push_back(int(in.read(wide ? 2 : 1) & (wide ? 0x7FFF : 0x7F)));
    }
}

void readReferences(QByteArrayView iref, Items& items)
{
    Fields header(iref);
    const int idSize = versionOf(header) == 0 ? 2 : 4;
    for (const Box& reference : boxesIn(header.take(header.remaining()))) {
        Fields in(reference.body);
        const quint32 from = quint32(in.read(idSize));
        const quint64 count = in.read(2);
        if (in.failed())
            continue;
        // libheif keeps the references read before the box ends.
        std::vector<quint32> to;
        for (quint64 i = 0; i < count; ++i) {
            const quint32 image = quint32(in.read(idSize));
            if (in.failed())
                break;
            to.push_back(image);
        }
        if (reference.type == "dimg")
            items.derived.emplace(from, std::move(to));
        for (const quint32 image : to) {
            if (reference.type == "auxl")
                items.auxiliary.emplace(image, from);
        }
    }
}

Items itemsOf(QByteArrayView file, const std::vector<Box>& meta)
{
    Items items;
    items.file = file;
    items.idat = bodyOf(meta, "idat").value_or(QByteArrayView());
    items.types = itemTypes(bodyOf(meta, "iinf").value_or(QByteArrayView()));
    items.extents = itemExtents(bodyOf(meta, "iloc").value_or(QByteArrayView()));
    const std::vector<Box> iprp = boxesIn(bodyOf(meta, "iprp").value_or(QByteArrayView()));
    items.properties = boxesIn(bodyOf(iprp, "ipco").value_or(QByteArrayView()));
    for (const Box& box : iprp) {
        if (box.type == "ipma")
            readAssociations(box.body, items.associations);
    }
    readReferences(bodyOf(meta, "iref").value_or(QByteArrayView()), items);
    return items;
}

// The first property of `type` the item has.
std::optional<QByteArrayView> propertyOf(const Items& items, quint32 item, QByteArrayView type)
{
    const auto found = items.associations.find(item);
    if (found == items.associations.end())
        return std::nullopt;
    for (const int index : found->second) {
        if (index >= 1 && size_t(index) <= items.properties.size() && items.properties[size_t(index) - 1].type == type)
            return items.properties[size_t(index) - 1].body;
    }
    return std::nullopt;
}

// The item's data as the decoder is given it, its extents one after
// another; empty when they do not all lie in the file, and none when
// together they are longer than the file, which no picture's are.
std::optional<QByteArray> dataOf(const Items& items, quint32 item)
{
    const auto found = items.extents.find(item);
    if (found == items.extents.end())
        return QByteArray();
    std::vector<QByteArrayView> parts;
    qint64 length = 0;
    for (const Extent& extent : found->second) {
        const std::optional<QByteArrayView> bytes = extentBytes(items.file, items.idat, extent);
        if (!bytes)
            return QByteArray();
        length += bytes->size();
        if (length > items.file.size())
            return std::nullopt;
        parts.push_back(*bytes);
    }
    if (parts.size() == 1)
        return QByteArray::fromRawData(parts.front().data(), parts.front().size());
    QByteArray data;
    for (const QByteArrayView part : parts)
        data.append(part);
    return data;
}

// An auxiliary image libheif decodes with its image: its alpha.
bool isAlpha(const Items& items, quint32 item)
{
    const std::optional<QByteArrayView> auxC = propertyOf(items, item, "auxC");
    if (!auxC || auxC->size() < 4)
        return false;
    const QByteArrayView type = auxC->sliced(4);
    const qsizetype end = type.indexOf('\0');
    const QByteArrayView name = end < 0 ? type : type.first(end);
    return name == "urn:mpeg:hevc:2015:auxid:1" || name == "urn:mpeg:avc:2015:auxid:1" ||
           name == "urn:mpeg:mpegB:cicp:systems:auxiliary:alpha";
}

std::pair<qint64, qint64> declaredSize(const Items& items, quint32 item)
{
    Fields in(propertyOf(items, item, "ispe").value_or(QByteArrayView()));
    (void)in.read(4);
    const qint64 width = qint64(in.read(4));
    const qint64 height = qint64(in.read(4));
    return in.failed() ? std::pair<qint64, qint64>(0, 0) : std::pair(width, height);
}

QString codedSizeUnread(const QString& why)
{
    return QStringLiteral("Cannot read the HEIF picture's coded size: %1").arg(why);
}

// Derived images no deeper than this, and no more images in all.
constexpr int kDeepestImage = 4;
constexpr size_t kMostImages = 1 << 16;

// Past the coded size an image allows over its declared one: HEVC's
// smallest coding block and AV1's alignment.
constexpr qint64 kCodedAlignment = 8;
// A coded side past this is refused before its buffers are counted, which
// then cannot overflow.
constexpr qint64 kLongestCodedSide = qint64(1) << 20;

bool codedLarger(qint64 coded, qint64 declared)
{
    return coded > (declared + kCodedAlignment - 1) / kCodedAlignment * kCodedAlignment;
}

// One image as its stream codes it against the size it declares.
std::optional<QString> codedImageRefusal(const HeifCodedImage& image)
{
    const CodedSize& coded = image.coded;
    if (coded.width > kLongestCodedSide || coded.height > kLongestCodedSide)
        return QStringLiteral("The HEIF picture's image is coded at %1 x %2, too large to decode")
            .arg(coded.width)
            .arg(coded.height);
    if (image.declaredWidth <= 0 || image.declaredHeight <= 0)
        return QStringLiteral("The HEIF picture's image coded at %1 x %2 declares no size")
            .arg(coded.width)
            .arg(coded.height);
    if ((codedLarger(coded.width, image.declaredWidth) || codedLarger(coded.height, image.declaredHeight)))
        return QStringLiteral("The HEIF picture's image is coded at %1 x %2, larger than the %3 x %4 it declares")
            .arg(coded.width)
            .arg(coded.height)
            .arg(image.declaredWidth)
            .arg(image.declaredHeight);
    return std::nullopt;
}

// Past the grid a lone tile may reach: an encoder pads a picture to its
// largest coding block (AV1's superblock at most).
constexpr qint64 kLoneTileOvershoot = 128;

// Tiles laid in `count` columns (or rows) cover the grid's `side` and pass
// it by less than one tile, as they must; a lone tile by less than a coding
// block.
bool tilesFit(qint64 tile, int count, qint64 side)
{
    return count * tile >= side && (count - 1) * tile < side && tile < side + kLoneTileOvershoot;
}

// A grid's tiles against the grid: libheif decodes each at its own size,
// whatever the grid's.
std::optional<QString> tilesRefusal(const Items& items, quint32 grid, const std::vector<HeifCodedImage>& tiles)
{
    const std::optional<QByteArray> data = dataOf(items, grid);
    const std::optional<HeifGrid> layout = data ? gridOf(*data) : std::nullopt;
    if (!layout)
        return std::nullopt;  // libheif cannot read it either
    for (const HeifCodedImage& tile : tiles) {
        if (!tilesFit(tile.declaredWidth, layout->columns, layout->width) ||
            !tilesFit(tile.declaredHeight, layout->rows, layout->height))
            return QStringLiteral("The HEIF picture's grid tiles are %1 x %2, not what its %3 x %4 grid of %5 x %6 "
                                  "needs")
                .arg(tile.declaredWidth)
                .arg(tile.declaredHeight)
                .arg(layout->columns)
                .arg(layout->rows)
                .arg(layout->width)
                .arg(layout->height);
    }
    return std::nullopt;
}

std::optional<QString> addCodedImages(const Items& items, quint32 item, int depth, std::vector<HeifCodedImage>& images);

// A picture coded as HEVC or AV1.
std::optional<QString> addCodedImage(const Items& items, quint32 item, bool hevc, std::vector<HeifCodedImage>& images)
{
    const QByteArrayView config = propertyOf(items, item, hevc ? "hvcC" : "av1C").value_or(QByteArrayView());
    const std::optional<QByteArray> data = dataOf(items, item);
    if (!data)
        return codedSizeUnread(QStringLiteral("its data is longer than the file"));
    const Result<CodedSize> coded = hevc ? hevcCodedSize(config, *data) : av1CodedSize(config, *data);
    if (!coded)
        return coded.error();
    const auto [width, height] = declaredSize(items, item);
    images.push_back({width, height, *coded});
    return codedImageRefusal(images.back());
}

// The canvas an overlay's data gives, in the grid's shape.
std::optional<HeifGrid> overlayOf(QByteArrayView data)
{
    Fields in(data);
    (void)in.read(1);  // version
    const int fieldSize = (in.read(1) & 1) ? 4 : 2;
    (void)in.take(8);  // the fill colour
    HeifGrid canvas;
    canvas.rows = canvas.columns = 1;
    canvas.width = qint64(in.read(fieldSize));
    canvas.height = qint64(in.read(fieldSize));
    return in.failed() ? std::nullopt : std::optional(canvas);
}

// The canvas libheif allocates for a grid or an overlay at the size its
// data gives, which must be the size its image declares.
std::optional<QString> addCanvas(const Items& items, quint32 item, bool grid, int depth,
                                 std::vector<HeifCodedImage>& images)
{
    const std::optional<QByteArray> data = dataOf(items, item);
    const std::optional<HeifGrid> canvas = data ? (grid ? gridOf(*data) : overlayOf(*data)) : std::nullopt;
    if (!canvas)
        return codedSizeUnread(QStringLiteral("the size of its image %1 cannot be read").arg(item));
    const auto [width, height] = declaredSize(items, item);
    if (canvas->width != width || canvas->height != height)
        return QStringLiteral("The HEIF picture's %1 is %2 x %3, not the %4 x %5 of its image")
            .arg(grid ? QStringLiteral("grid") : QStringLiteral("overlay"))
            .arg(canvas->width)
            .arg(canvas->height)
            .arg(width)
            .arg(height);
    // The primary image's own canvas is the picture, held to the limit as it.
    if (depth > 0)
        images.push_back({width, height, CodedSize{canvas->width, canvas->height, 1, 3}});
    return std::nullopt;
}

// The images a grid, an identity or an overlay is made of; a grid's tiles
// besides against the grid, and the canvas of either.
std::optional<QString> addDerivedImages(const Items& items, quint32 item, QByteArrayView kind, int depth,
                                        std::vector<HeifCodedImage>& images)
{
    const bool grid = kind == "grid";
    if (kind != "iden") {
        if (const std::optional<QString> why = addCanvas(items, item, grid, depth, images))
            return why;
    }
    const size_t first = images.size();
    const auto from = items.derived.find(item);
    for (const quint32 part : from == items.derived.end() ? std::vector<quint32>() : from->second) {
        if (const std::optional<QString> why = addCodedImages(items, part, depth + 1, images))
            return why;
    }
    return grid ? tilesRefusal(items, item, std::vector(images.begin() + qsizetype(first), images.end()))
                : std::nullopt;
}

// Adds the coded images a decode of `item` decodes to `images`: its own
// picture, or the images it is derived from, and its alpha.
std::optional<QString> addCodedImages(const Items& items, quint32 item, int depth, std::vector<HeifCodedImage>& images)
{
    if (depth > kDeepestImage || images.size() >= kMostImages)
        return codedSizeUnread(QStringLiteral("its images are nested too deep or too many"));
    const auto type = items.types.find(item);
    if (type == items.types.end())
        return codedSizeUnread(QStringLiteral("image %1 is not among its items").arg(item));
    const QByteArrayView kind = type->second;
    std::optional<QString> why;
    if (kind == "hvc1" || kind == "av01")
        why = addCodedImage(items, item, kind == "hvc1", images);
    else if (kind == "grid" || kind == "iden" || kind == "iovl")
        why = addDerivedImages(items, item, kind, depth, images);
    else
        why = codedSizeUnread(QStringLiteral("its images are coded as '%1'").arg(QString::fromLatin1(kind)));
    const auto [first, last] = items.auxiliary.equal_range(item);
    for (auto auxiliary = first; auxiliary != last && !why; ++auxiliary) {
        if (isAlpha(items, auxiliary->second))
            why = addCodedImages(items, auxiliary->second, depth + 1, images);
    }
    return why;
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

Result<std::vector<HeifCodedImage>> primaryCodedImages(QByteArrayView bytes)
{
    const std::optional<QByteArrayView> meta = bodyOf(boxesIn(bytes), "meta");
    if (!meta || meta->size() < 4)
        return std::vector<HeifCodedImage>();
    const std::vector<Box> boxes = boxesIn(meta->sliced(4));
    const std::optional<QByteArrayView> pitm = bodyOf(boxes, "pitm");
    const std::optional<quint32> item = pitm ? primaryItem(*pitm) : std::nullopt;
    if (!item)
        return std::vector<HeifCodedImage>();
    std::vector<HeifCodedImage> images;
    if (const std::optional<QString> why = addCodedImages(itemsOf(bytes, boxes), *item, 0, images))
        return Unexpected(*why);
    return images;
}
