// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Qt SVG reads the files and images an SVG document names and has no option
// that stops it, so the document is read here first, with the same XML
// reader, and refused with its reason unless everything it names is inside
// it. The size is Kelvo's own reading too: Qt SVG's default size takes 90 dpi.

#include "platform/image/svgcheck.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {

// As the formats that decode whole: no picture is drawn larger than this.
constexpr double kDecodeLimitBytes = 256.0 * 1024 * 1024;
// Qt SVG builds a node for every element and draws them recursively, once
// for each <use> that reaches them: these bound its memory, work and stack.
constexpr int kMaxElements = 200000;
constexpr quint64 kMaxDrawnElements = 1000000;
constexpr int kMaxDrawnDepth = 256;
// Pictures embedded as data: are decoded whole by Qt.
constexpr qint64 kMaxEmbeddedBytes = 64 * 1024 * 1024;

constexpr double kPixelsPerInch = 96;

// The document read as Qt SVG reads it: a prefix nobody declared is no
// error, and names are told by their local part.
void readAsQtSvg(QXmlStreamReader& reader)
{
    reader.setNamespaceProcessing(false);
}

// A name without its prefix: what an element or attribute is, whatever
// prefix it is written with.
QStringView localPart(QStringView name)
{
    return name.sliced(name.lastIndexOf(u':') + 1);
}

// Whether the first element, as far as `bytes` go, is svg; a root start tag
// longer than the bytes (namespaces galore) is told by its name.
bool startsWithSvgElement(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    readAsQtSvg(reader);
    qint64 read = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            return reader.name() == QLatin1String("svg");
        // Without a declaration the document's start has read ahead.
        const bool readAhead = token == QXmlStreamReader::StartDocument && reader.documentVersion().isEmpty();
        if (!reader.hasError() && !readAhead)
            read = reader.characterOffset();
    }
    if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return false;
    static const QRegularExpression svgTag(QStringLiteral("^\\s*<([A-Za-z_][\\w.-]*:)?svg\\s"));
    const QString text = QString::fromUtf8(bytes);
    return svgTag.match(text.sliced(std::min(read, qint64(text.size())))).hasMatch();
}

// The pixels in one `unit`, or none for percentages and units that depend
// on a font.
std::optional<double> pixelsPer(QStringView unit)
{
    const std::pair<const char*, double> units[] = {
        {"", 1},
        {"px", 1},
        {"in", kPixelsPerInch},
        {"cm", kPixelsPerInch / 2.54},
        {"mm", kPixelsPerInch / 25.4},
        {"pt", kPixelsPerInch / 72},
        {"pc", kPixelsPerInch / 6},
    };
    for (const auto& [name, pixels] : units) {
        if (unit == QLatin1String(name))
            return pixels;
    }
    return std::nullopt;
}

// The length of 96-dpi pixels `text` gives, or none.
std::optional<double> lengthInPixels(QStringView text)
{
    text = text.trimmed();
    qsizetype end = 0;
    const auto digits = [&] {
        while (end < text.size() && text[end].isDigit())
            ++end;
    };
    if (end < text.size() && (text[end] == u'+' || text[end] == u'-'))
        ++end;
    digits();
    if (end < text.size() && text[end] == u'.') {
        ++end;
        digits();
    }
    if (end + 1 < text.size() && (text[end] == u'e' || text[end] == u'E') &&
        (text[end + 1].isDigit() ||
         ((text[end + 1] == u'+' || text[end + 1] == u'-') && end + 2 < text.size() && text[end + 2].isDigit()))) {
        end += 2;
        digits();
    }
    bool ok = false;
    const double number = text.first(end).toDouble(&ok);
    const std::optional<double> unit = pixelsPer(text.sliced(end).trimmed());
    if (!ok || !unit || !std::isfinite(number) || number <= 0)
        return std::nullopt;
    return number * *unit;
}

std::optional<QRectF> viewBoxOf(QStringView text)
{
    const QList<QStringView> fields = text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    if (fields.size() != 4)
        return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = fields[i].toDouble(&ok);
        if (!ok || !std::isfinite(values[i]))
            return std::nullopt;
    }
    if (values[2] <= 0 || values[3] <= 0)
        return std::nullopt;
    return QRectF(values[0], values[1], values[2], values[3]);
}

// Where preserveAspectRatio (`text`) puts `viewBox` in a picture of `size`.
QRectF placedViewBox(QStringView text, QRectF viewBox, QSizeF size)
{
    const QList<QStringView> words = text.trimmed().split(u' ', Qt::SkipEmptyParts);
    const QStringView align = words.value(0, u"xMidYMid");
    if (align == u"none")
        return QRectF(QPointF(0, 0), size);
    const double sx = size.width() / viewBox.width();
    const double sy = size.height() / viewBox.height();
    const double scale = words.value(1) == u"slice" ? std::max(sx, sy) : std::min(sx, sy);
    const QSizeF drawn = viewBox.size() * scale;
    const auto offset = [&](const char* middle, const char* end, double room) {
        return align.contains(QLatin1String(middle)) ? room / 2 : align.contains(QLatin1String(end)) ? room : 0;
    };
    return QRectF(QPointF(offset("xMid", "xMax", size.width() - drawn.width()),
                          offset("YMid", "YMax", size.height() - drawn.height())),
                  drawn);
}

Result<SvgLayout> layoutOf(const QXmlStreamAttributes& attributes)
{
    std::optional<double> width = lengthInPixels(attributes.value(QLatin1String("width")));
    std::optional<double> height = lengthInPixels(attributes.value(QLatin1String("height")));
    const std::optional<QRectF> viewBox = viewBoxOf(attributes.value(QLatin1String("viewBox")));
    if (!(width && height) && !viewBox)
        return Unexpected(QStringLiteral("The SVG picture gives no size (neither width and height nor a viewBox)"));
    // A missing or relative side follows the viewBox's shape, as browsers draw it.
    if (!width && !height) {
        width = viewBox->width();
        height = viewBox->height();
    } else if (!width) {
        width = *height * viewBox->width() / viewBox->height();
    } else if (!height) {
        height = *width * viewBox->height() / viewBox->width();
    }
    // A hair over a whole pixel is rounding, not another column.
    const double columns = std::max(1.0, std::ceil(*width - 1e-6));
    const double rows = std::max(1.0, std::ceil(*height - 1e-6));
    if (columns * rows * 4 > kDecodeLimitBytes)
        return Unexpected(QStringLiteral("A %1 x %2 picture is too large to decode (the limit is %3 MB decoded)")
                              .arg(columns, 0, 'f', 0)
                              .arg(rows, 0, 'f', 0)
                              .arg(qint64(kDecodeLimitBytes) / (1024 * 1024)));
    SvgLayout layout;
    layout.size = QSize(int(columns), int(rows));
    const QSizeF size(*width, *height);
    layout.viewBox = viewBox.value_or(QRectF(QPointF(0, 0), size));
    layout.drawnInto = viewBox ? placedViewBox(attributes.value(QLatin1String("preserveAspectRatio")), *viewBox, size)
                               : QRectF(QPointF(0, 0), size);
    return layout;
}

// Whether a url() or href names something inside the document.
bool namesOnlyItself(QStringView target)
{
    return target.startsWith(u'#') || target.startsWith(QLatin1String("data:"));
}

// Style sheet text: no @import at all (an imported sheet could name anything)
// and url() only of fragments and data. Escapes could spell either, so a sheet
// with one is refused too.
Result<> checkStyle(QString text)
{
    static const QRegularExpression comments(QStringLiteral("/\\*.*?(\\*/|$)"),
                                             QRegularExpression::DotMatchesEverythingOption);
    text.remove(comments);
    if (text.contains(u'\\'))
        return Unexpected(QStringLiteral("The SVG picture's style has an escape, which Kelvo does not read"));
    if (text.contains(QLatin1String("@import"), Qt::CaseInsensitive))
        return Unexpected(QStringLiteral("The SVG picture imports a style sheet, which Kelvo does not read"));
    static const QRegularExpression urls(QStringLiteral("url\\(\\s*(['\"]?)([^'\")]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpressionMatch& url : urls.globalMatch(text)) {
        if (!namesOnlyItself(url.capturedView(2).trimmed()))
            return Unexpected(QStringLiteral("The SVG picture refers to %1, which Kelvo does not read")
                                  .arg(url.captured(2).trimmed()));
    }
    return {};
}

// Qt decodes an image given as data by its content, with every plugin, its
// own SVG reader included: only the picture formats whose first bytes say
// so are let through, at a size within bounds, and only when they decode.
Result<> checkPictureData(const QByteArray& bytes)
{
    const std::pair<QByteArrayView, const char*> formats[] = {
        {"\x89PNG\r\n\x1a\n", "png"}, {"\xFF\xD8\xFF", "jpeg"}, {"GIF8", "gif"}, {"BM", "bmp"}};
    const char* format = nullptr;
    for (const auto& [magic, name] : formats) {
        if (QByteArrayView(bytes).startsWith(magic))
            format = name;
    }
    if (!format)
        return Unexpected(QStringLiteral("The SVG picture embeds data that is no PNG, JPEG, GIF or BMP picture"));
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() * 4 > kMaxEmbeddedBytes)
        return Unexpected(QStringLiteral("The SVG picture embeds a picture of no size or too large a size"));
    // Data Qt cannot decode it may take for a file name instead.
    if (reader.read().isNull())
        return Unexpected(
            QStringLiteral("The SVG picture embeds a picture that does not decode: %1").arg(reader.errorString()));
    return {};
}

// Qt SVG has read such an address two ways (whatever follows its last
// "base64,"; the encoding the address itself gives): both must be pictures.
Result<> checkEmbeddedPicture(QStringView address)
{
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0)
        return Unexpected(QStringLiteral("The SVG picture embeds data with no comma before it"));
    const QStringView header = address.sliced(5, comma - 5);
    const QStringView payload = address.sliced(comma + 1);
    const QByteArray data = header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
                                ? QByteArray::fromBase64(payload.toLatin1())
                                : QByteArray::fromPercentEncoding(payload.toUtf8());
    if (Result<> picture = checkPictureData(data); !picture)
        return picture;
    const qsizetype base64 = address.lastIndexOf(QLatin1String("base64,"));
    return base64 < 0 ? Result<>() : checkPictureData(QByteArray::fromBase64(address.sliced(base64 + 7).toLatin1()));
}

// An <image> takes anything but data for a file name, a #fragment included.
Result<> checkReference(QStringView element, QStringView target)
{
    const bool image = localPart(element) == QLatin1String("image");
    if (!namesOnlyItself(target) || (image && target.startsWith(u'#')))
        return Unexpected(QStringLiteral("The SVG picture refers to %1, which Kelvo does not read").arg(target));
    return target.startsWith(u'#') ? Result<>() : checkEmbeddedPicture(target);
}

bool isText(QStringView element)
{
    for (const char* name : {"text", "tspan", "textArea", "tbreak", "textPath", "tref"}) {
        if (element == QLatin1String(name))
            return true;
    }
    return false;
}

// One element as drawing reaches it: its children, and the elements its
// references (<use>, a gradient's template) draw again.
struct Element {
    std::vector<int> children;
    QString reference;  // the id named by a #fragment href
};

class DocumentCheck {
public:
    DocumentCheck(QByteArrayView bytes, bool drawsText)
        : reader_(QByteArray::fromRawData(bytes.data(), bytes.size())), drawsText_(drawsText)
    {
        readAsQtSvg(reader_);
    }
    Result<SvgLayout> run();

private:
    Result<> token();
    Result<> startElement();
    Result<> checkAttributes(QStringView element, const QXmlStreamAttributes& attributes, int index);
    // What each element draws again: its children and what it refers to.
    [[nodiscard]] std::vector<std::vector<int>> needs() const;
    Result<> checkDrawing();

    QXmlStreamReader reader_;
    bool drawsText_;
    std::optional<Result<SvgLayout>> layout_;
    std::vector<Element> elements_;
    std::vector<int> open_;
    QMultiHash<QString, int> ids_;
    int styleDepth_ = -1;  // the open <style> element's depth, if any
    QString style_;
};

Result<SvgLayout> DocumentCheck::run()
{
    while (!reader_.atEnd()) {
        if (Result<> read = token(); !read)
            return Unexpected(read.error());
    }
    if (!layout_)
        return Unexpected(QStringLiteral("The file is no SVG document"));
    if (Result<> drawing = checkDrawing(); !drawing)
        return Unexpected(drawing.error());
    return *layout_;
}

Result<> DocumentCheck::token()
{
    switch (reader_.readNext()) {
    case QXmlStreamReader::Invalid:
        return Unexpected(QStringLiteral("The SVG document is not well-formed XML: %1 (line %2)")
                              .arg(reader_.errorString())
                              .arg(reader_.lineNumber()));
    case QXmlStreamReader::DTD:
        return Unexpected(QStringLiteral("The SVG document declares a DTD, which Kelvo does not read"));
    case QXmlStreamReader::EntityReference:
        return Unexpected(
            QStringLiteral("The SVG document refers to the entity %1, which Kelvo does not read").arg(reader_.name()));
    case QXmlStreamReader::ProcessingInstruction:
        if (reader_.processingInstructionTarget().compare(QLatin1String("xml-stylesheet"), Qt::CaseInsensitive) == 0)
            return Unexpected(QStringLiteral("The SVG document names a style sheet, which Kelvo does not read"));
        return {};
    case QXmlStreamReader::StartElement:
        return startElement();
    case QXmlStreamReader::Characters:
        if (styleDepth_ < 0)
            return {};
        style_ += reader_.text();
        return checkStyle(reader_.text().toString());
    case QXmlStreamReader::EndElement:
        open_.pop_back();
        if (int(open_.size()) == styleDepth_) {
            styleDepth_ = -1;
            return checkStyle(std::exchange(style_, QString()));
        }
        return {};
    default:
        return {};
    }
}

Result<> DocumentCheck::startElement()
{
    const QString name = reader_.name().toString();
    if (!layout_) {
        if (name != QLatin1String("svg"))
            return Unexpected(QStringLiteral("The file is no SVG document: its root element is %1").arg(name));
        layout_ = layoutOf(reader_.attributes());
        if (!*layout_)
            return Unexpected(layout_->error());
    }
    if (int(elements_.size()) >= kMaxElements)
        return Unexpected(QStringLiteral("The SVG picture has more than %1 elements").arg(kMaxElements));
    if (int(open_.size()) >= kMaxDrawnDepth)
        return Unexpected(QStringLiteral("The SVG picture nests its elements more than %1 deep").arg(kMaxDrawnDepth));
    if (!drawsText_ && isText(localPart(name)))
        return Unexpected(QStringLiteral("The SVG picture has text, which needs a display to draw"));
    const int index = int(elements_.size());
    elements_.emplace_back();
    if (!open_.empty())
        elements_[size_t(open_.back())].children.push_back(index);
    open_.push_back(index);
    if (localPart(name) == QLatin1String("style"))
        styleDepth_ = int(open_.size()) - 1;
    return checkAttributes(name, reader_.attributes(), index);
}

Result<> DocumentCheck::checkAttributes(QStringView element, const QXmlStreamAttributes& attributes, int index)
{
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView value = attribute.value();
        if (localPart(attribute.name()).compare(QLatin1String("href"), Qt::CaseInsensitive) == 0) {
            if (Result<> reference = checkReference(element, value); !reference)
                return reference;
            if (value.startsWith(u'#'))
                elements_[size_t(index)].reference = value.sliced(1).toString();
        } else if (attribute.name() == QLatin1String("id")) {
            ids_.insert(value.toString(), index);
        }
        if (attribute.name() == QLatin1String("style") || value.contains(QLatin1String("url("), Qt::CaseInsensitive)) {
            if (Result<> style = checkStyle(value.toString()); !style)
                return style;
        }
    }
    return {};
}

std::vector<std::vector<int>> DocumentCheck::needs() const
{
    std::vector<std::vector<int>> needs(elements_.size());
    for (size_t i = 0; i < elements_.size(); ++i) {
        needs[i] = elements_[i].children;
        if (!elements_[i].reference.isEmpty()) {
            for (int target : ids_.values(elements_[i].reference))
                needs[i].push_back(target);
        }
    }
    return needs;
}

// What drawing each element costs: the elements drawn, and how deep.
struct DrawingCost {
    explicit DrawingCost(size_t count) : drawn(count, 1), depth(count, 1) {}

    // Element `done`'s cost from those of what it draws again, or why it is
    // too much.
    Result<> add(int done, const std::vector<int>& needs)
    {
        for (int need : needs) {
            drawn[size_t(done)] = std::min(kMaxDrawnElements + 1, drawn[size_t(done)] + drawn[size_t(need)]);
            depth[size_t(done)] = std::max(depth[size_t(done)], depth[size_t(need)] + 1);
        }
        if (drawn[size_t(done)] > kMaxDrawnElements)
            return Unexpected(QStringLiteral("The SVG picture draws more than %1 elements").arg(kMaxDrawnElements));
        if (depth[size_t(done)] > kMaxDrawnDepth)
            return Unexpected(
                QStringLiteral("The SVG picture nests what it draws more than %1 deep").arg(kMaxDrawnDepth));
        return {};
    }

    std::vector<quint64> drawn;
    std::vector<int> depth;
};

// What drawing the document costs, each reference drawing its target again:
// a document that refers to itself, or whose references multiply what is
// drawn (an SVG "billion laughs"), or nests deeper than Qt's recursive
// drawing can take, is refused. Walked without recursion, as deep as it goes.
Result<> DocumentCheck::checkDrawing()
{
    const std::vector<std::vector<int>> needed = needs();
    enum : char { Unseen, Open, Done };
    std::vector<char> state(needed.size(), Unseen);
    DrawingCost cost(needed.size());
    for (size_t root = 0; root < needed.size(); ++root) {
        if (state[root] != Unseen)
            continue;
        std::vector<std::pair<int, size_t>> stack{{int(root), 0}};
        state[root] = Open;
        while (!stack.empty()) {
            auto& [at, next] = stack.back();
            if (next < needed[size_t(at)].size()) {
                const int need = needed[size_t(at)][next++];
                if (state[size_t(need)] == Open)
                    return Unexpected(QStringLiteral("The SVG picture draws an element inside itself"));
                if (state[size_t(need)] == Unseen) {
                    state[size_t(need)] = Open;
                    stack.emplace_back(need, 0);
                }
                continue;
            }
            if (Result<> added = cost.add(at, needed[size_t(at)]); !added)
                return added;
            state[size_t(at)] = Done;
            stack.pop_back();
        }
    }
    return {};
}

}  // namespace

bool isSvgDocument(QByteArrayView head)
{
    return startsWithSvgElement(QByteArray(head.data(), head.size()));
}

Result<SvgLayout> checkSvgDocument(QByteArrayView bytes, bool drawsText)
{
    DocumentCheck check(bytes, drawsText);
    return check.run();
}
