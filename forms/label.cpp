// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "label.h"

#include "color.h"
#include "controlwindow.h"
#include "screen.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

namespace {

using LabelWindow = ControlWindow<QLabel>;

// Faces of the old desktop that were fixed-pitch.
bool isFixedPitchFace(const QString& family)
{
    static const QStringList faces{QStringLiteral("Terminal"), QStringLiteral("Courier"),
                                   QStringLiteral("Courier New")};
    return faces.contains(family, Qt::CaseInsensitive);
}

// Faces of the old desktop with stand-ins that look alike, nearest first;
// the style hint picks a like face when none of them is installed.
struct FaceStandIn {
    QString face;
    QStringList families;
    QFont::StyleHint hint;
};

const FaceStandIn* standInFor(const QString& family)
{
    static const std::vector<FaceStandIn> standIns{
        {QStringLiteral("Times New Roman"),
         {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif"), QStringLiteral("FreeSerif")},
         QFont::Serif},
        {QStringLiteral("Arial"),
         {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("FreeSans")},
         QFont::SansSerif},
        {QStringLiteral("標準明朝"),
         {QStringLiteral("IPAMincho"), QStringLiteral("IPAexMincho"), QStringLiteral("Noto Serif CJK JP")},
         QFont::Serif},
        {QStringLiteral("ＭＳ 明朝"),
         {QStringLiteral("IPAMincho"), QStringLiteral("IPAexMincho"), QStringLiteral("Noto Serif CJK JP")},
         QFont::Serif},
    };
    for (const FaceStandIn& standIn : standIns) {
        if (standIn.face.compare(family, Qt::CaseInsensitive) == 0)
            return &standIn;
    }
    return nullptr;
}

QFont standInFont(const FaceStandIn& standIn)
{
    QFont font;
    font.setStyleHint(standIn.hint);
    for (const QString& candidate : standIn.families) {
        if (QFontDatabase::hasFamily(candidate)) {
            font.setFamilies({candidate});
            break;
        }
    }
    return font;
}

// What the label shows: every line break as a line feed.
QString displayed(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

Qt::Alignment qtAlignment(Alignment alignment)
{
    switch (alignment) {
    case Alignment::Centre:
        return Qt::AlignHCenter | Qt::AlignTop;
    case Alignment::Right:
        return Qt::AlignRight | Qt::AlignTop;
    case Alignment::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

}  // namespace

// Fixedsys came in one size only, whatever size was asked for: a cell 8
// pixels wide. Its stand-in is the monospace face at the size of that cell,
// which grows with the layout where the user's font is larger.
QFont fixedsysStandIn()
{
    const int cellWidth = int(8 * layoutScale());  // a cell never grows past the layout
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    int pixels = 2 * cellWidth;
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
    QFont font;
    if (const FaceStandIn* standIn = standInFor(family))
        font = standInFont(*standIn);
    else if (isFixedPitchFace(family))
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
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
    applyColours();
}

void Label::setCaption(const QString& caption)
{
    caption_ = caption;
    static_cast<QLabel*>(widget())->setText(displayed(caption));
    fitSize();
}

void Label::setAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    fitSize();
}

void Label::setWordWrap(bool wordWrap)
{
    wordWrap_ = wordWrap;
    static_cast<QLabel*>(widget())->setWordWrap(wordWrap);
    fitSize();
}

void Label::setAlignment(Alignment alignment)
{
    static_cast<QLabel*>(widget())->setAlignment(qtAlignment(alignment));
}

void Label::setForeColor(COLORREF colour)
{
    foreColor_ = colour;
    applyColours();
}

void Label::setBackColor(COLORREF colour)
{
    backColor_ = colour;
    applyColours();
}

void Label::setBackStyle(int style)
{
    backStyle_ = style == vbOpaque ? vbOpaque : vbTransparent;
    applyColours();
}

void Label::applyColours()
{
    QWidget* window = widget();
    QPalette palette = window->palette();
    palette.setColor(QPalette::WindowText, toQColor(foreColor_));
    palette.setColor(QPalette::Window, toQColor(backColor_));
    window->setPalette(palette);
    window->setAutoFillBackground(backStyle_ == vbOpaque);
}

void Label::setFont(const QString& family, double points)
{
    widget()->setFont(fontFor(family, points));
    fitSize();
}

QFont Label::font() const
{
    return widget()->font();
}

void Label::fitSize()
{
    if (!autoSize_)
        return;
    const auto* window = static_cast<QLabel*>(widget());
    const QString text = displayed(caption_);
    const int lines = text.isEmpty() ? 1 : int(text.count(QLatin1Char('\n'))) + 1;
    const int lineHeight = window->fontMetrics().height();
    if (!wordWrap_) {
        const QSize size = window->fontMetrics().size(0, text.isEmpty() ? QStringLiteral(" ") : text);
        move(QRectF(left(), top(), (size.width() + 1) * formTwipsPerPixel(), lines * lineHeight * formTwipsPerPixel()));
        return;
    }
    const int textHeight = std::max(window->heightForWidth(window->width()), lines * lineHeight);
    setHeight(textHeight * formTwipsPerPixel());
}
