// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Kelvo's About window as designed: twips, in tab order; the credits panel
// (Picture1 with its viewport and strip) lies over the lower part.

#include "aboutscrdesign.h"

#include "credits.h"

namespace {

// Describes the About window as data and holds the text of its credits. Small helpers each fill in
// one kind of control, controls() gathers them into a list, and design() adds the window's own
// settings. ABOUTSCR() hands the result to the form that AboutScr builds, which then looks its
// controls up by the names given here, so a name changed here must change there too.
constexpr COLORREF Grey = RGB(192, 192, 192);

ControlDesign control(ControlKind kind, const char* name, QRectF twips, const QString& caption = {})
{
    return controlDesign(kind, QString::fromLatin1(name), twips, caption);
}

// Centred text in Times New Roman 9 pt over the window's background.
ControlDesign notice(const char* name, QRectF twips, const QString& caption)
{
    ControlDesign d = control(ControlKind::Label, name, twips, caption);
    d.fontName = QStringLiteral("Times New Roman");
    d.fontSize = 9;
    d.alignment = Alignment::Centre;
    d.transparent = true;
    return d;
}

// Sized to its lines of text, over the window's background.
ControlDesign information(const char* name, QPointF at)
{
    ControlDesign d = control(ControlKind::Label, name, QRectF(at, QSizeF(0, 0)));
    // The size passed in is zero because the text decides it. The captions arrive at activation
    // with their own line breaks, and wrapping is off so that no other breaks upset the pairing of
    // headings and values.
    d.autoSize = true;
    d.wordWrap = false;
    d.transparent = true;
    return d;
}

ControlDesign line(const char* name, QLineF ends, COLORREF colour)
{
    // The rectangle stays empty, as the two end points place a line.
    ControlDesign d = control(ControlKind::Line, name, {});
    d.line = ends;
    d.foreColor = colour;
    return d;
}

ControlDesign picture(const char* name, QRectF twips, const char* container)
{
    ControlDesign d = control(ControlKind::PictureBox, name, twips);
    d.container = QString::fromLatin1(container);
    return d;
}

std::vector<ControlDesign> controls()
{
    ControlDesign panel = control(ControlKind::Label, "NamePanel", {90, 90, 4030, 0});
    panel.alignment = Alignment::Centre;
    ControlDesign credits = picture("Picture1", {90, 810, 4050, 1125}, "");
    // Hidden until a right press on Label3 shows it, and with it the viewport and strip inside.
    credits.visible = false;
    credits.picture = QStringLiteral(":/kelvo/aboutscr.bmp");
    ControlDesign viewport = picture("Picture2", {1170, 90, 2790, 945}, "Picture1");
    viewport.backColor = Grey;
    // Top and height here are only starting values: StartCredits moves the strip to just below the
    // viewport and sizes it from the font set next. Its top is measured within Picture2, which is
    // why the scroll compares it with 0 and with the viewport's height.
    ControlDesign strip = picture("Picture3", {0, 270, 2805, 945}, "Picture2");
    strip.fontName = QStringLiteral("Arial");
    strip.fontSize = 9;
    // Each nested picture comes after its container: Picture1, then Picture2, then Picture3.
    return {
        control(ControlKind::CommandButton, "Command1", {1395, 2205, 1500, 375}, QStringLiteral("&OK")),
        panel,
        notice("Label2", {180, 540, 3765, 375},
               QStringLiteral("Copyright ") + creditCopyright() + QLatin1Char(' ') + creditAuthor()),
        notice("Label3", {1080, 765, 1875, 375}, QStringLiteral("by ") + creditAuthor()),
        line("Line1", {200, 1110, 3800, 1110}, RGB(255, 255, 255)),
        line("Line2", {200, 1125, 3800, 1125}, RGB(0, 0, 0)),
        information("InfoBox", {225, 1215}),
        information("ValueBox", {2600, 1215}),
        credits,
        viewport,
        strip,
    };
}

FormDesign design()
{
    FormDesign d;
    d.name = QStringLiteral("ABOUTSCR");
    d.backColor = Grey;
    // With no title bar, NamePanel shows the title and takes the drag.
    d.titleBar = false;
    d.minButton = false;
    d.maxButton = false;
    d.outerTwips = QSizeF(4215, 2655);
    d.controls = controls();
    return d;
}

}  // namespace

const FormDesign& ABOUTSCR()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for each later window.
    static const FormDesign about = design();
    return about;
}

// The names, the companies and the component are made up.
const QStringList& aboutCredits()
{
    // Empty entries leave a gap between groups. The strip is 25 lines tall, so more than two extra
    // entries here also need a larger count in StartCredits.
    static const QStringList credits{
        QStringLiteral("Program Engineer"),
        creditAuthor(),
        QString(),
        QStringLiteral("Thanks"),
        QStringLiteral("Hanako Kitamura"),
        QStringLiteral("Ichiro Aoyagi"),
        QStringLiteral("Yuki Shirakawa"),
        QStringLiteral("Ken Morinaga"),
        QStringLiteral("Aya Nishizono"),
        QStringLiteral("Shun Kotobuki"),
        QStringLiteral("Mei Hoshikawa"),
        QString(),
        QStringLiteral("Special Thanks"),
        QStringLiteral("Message Hook Control"),
        QStringLiteral("by Jiro Nanashi"),
        QString(),
        QStringLiteral("Sample Soft Works"),
        QStringLiteral("Example Systems Inc."),
        QStringLiteral("Placeholder Graphics Ltd."),
        QString(),
        QString(),
        QStringLiteral("Copyright ") + creditCopyright(),
        creditAuthor(),
    };
    return credits;
}
