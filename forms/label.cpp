#include "label.h"

#include "controlwindow.h"
#include "screen.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>

namespace {

using LabelWindow = ControlWindow<QLabel>;

// Faces of the old desktop that were fixed-pitch.
bool isFixedPitchFace(const QString& family)
{
    static const QStringList faces{QStringLiteral("Terminal"), QStringLiteral("Courier"),
                                   QStringLiteral("Courier New")};
    return faces.contains(family, Qt::CaseInsensitive);
}

}  // namespace

// Fixedsys came in one size only, whatever size was asked for: a cell 8
// pixels wide. Its stand-in is the monospace face at the size of that cell.
QFont fixedsysStandIn()
{
    constexpr int cellWidth = 8;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    int pixels = 16;
    for (; pixels > 6; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(QLatin1Char('0')) <= cellWidth)
            break;
    }
    return font;
}

QFont fontFor(const QString& family, double points)
{
    if (QFontDatabase::hasFamily(family)) {
        QFont font(family);
        font.setPointSizeF(points);
        return font;
    }
    if (family.compare(QLatin1String("Fixedsys"), Qt::CaseInsensitive) == 0)
        return fixedsysStandIn();
    QFont font = isFixedPitchFace(family) ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPointSizeF(points);
    return font;
}

Label::Label(const QString& name, QWidget* container, QObject* owner) : Control(name, new LabelWindow(container), owner)
{
    auto* window = static_cast<LabelWindow*>(widget());
    window->control = this;
    window->setTextFormat(Qt::PlainText);
    window->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    window->setWordWrap(true);
}

QString Label::caption() const
{
    return static_cast<QLabel*>(widget())->text();
}

void Label::setCaption(const QString& caption)
{
    static_cast<QLabel*>(widget())->setText(caption);
    fitHeight();
}

void Label::setAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    fitHeight();
}

void Label::setFont(const QString& family, double points)
{
    widget()->setFont(fontFor(family, points));
    fitHeight();
}

void Label::fitHeight()
{
    if (!autoSize_)
        return;
    const auto* window = static_cast<QLabel*>(widget());
    const int lines = caption().isEmpty() ? 1 : int(caption().count(QLatin1Char('\n'))) + 1;
    const int textHeight = std::max(window->heightForWidth(window->width()), lines * window->fontMetrics().height());
    setHeight(textHeight * formTwipsPerPixel());
}
