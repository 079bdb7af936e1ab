// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "svgseeds.h"

#include <QDir>
#include <QFile>

namespace {

// Writes small SVG texts to files, most of them one body wrapped in a common root element. The
// root's attributes and the body are pasted in as they are, without escaping, so callers must pass
// well-formed markup. Several files share one set of shapes and differ only in how the root states
// its size; the others each try a single feature.
QByteArray document(const char* size, const char* body)
{
    return QByteArray("<?xml version='1.0'?>\n<svg xmlns='http://www.w3.org/2000/svg' "
                      "xmlns:xlink='http://www.w3.org/1999/xlink' ") +
           size + ">" + body + "</svg>\n";
}

}  // namespace

void writeSvgSeeds(const QString& directory)
{
    const QDir dir(directory);
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    };
    // The parts refer to each other by id: the style fills with gradient g, and <use> draws path p
    // again.
    const char* shapes = "<defs><radialGradient id='g'><stop offset='0' stop-color='red'/>"
                         "<stop offset='1' stop-color='blue' stop-opacity='0.3'/></radialGradient>"
                         "<path id='p' d='M1 1 L9 3 Q5 9 1 6 Z'/></defs>"
                         "<style>.a { fill: url(#g); stroke: #333 }</style>"
                         "<rect class='a' x='2' y='2' width='20' height='12' rx='3'/>"
                         "<g transform='rotate(20 16 16)' opacity='0.6'><ellipse cx='16' cy='20' rx='9' ry='5'/>"
                         "<use xlink:href='#p' x='12'/><polyline points='0,30 8,24 16,30' fill='none' "
                         "stroke='green' stroke-width='2'/></g>";
    write("px.svg", document("width='32px' height='32px'", shapes));
    // The viewBox sets the scale: 32 units over 8 mm, so 4 units to a millimetre both ways.
    write("mm.svg", document("width='8mm' height='6mm' viewBox='0 0 32 24'", shapes));
    // Has no width or height, only a viewBox, and that one starts below zero.
    write("viewbox.svg", document("viewBox='-4 -4 40 40' preserveAspectRatio='xMaxYMin slice'", shapes));
    // Mixes an absolute unit with a percentage, which gives no length by itself.
    write("pt.svg", document("width='24pt' height='100%' viewBox='0 0 32 32'", shapes));
    // The picture travels inside the document as a data URI, so no other file is named.
    write("image.svg",
          document("width='8' height='8'", "<image width='8' height='8' xlink:href='data:image/gif;base64,"
                                           "R0lGODlhAQABAIAAAP8AAAAAACH5BAAAAAAALAAAAAABAAEAAAICRAEAOw=='/>"));
    // Nested references: one <use> of b reaches two of a, so the rectangle is drawn twice, at (0,
    // 3) and (2, 3).
    write("uses.svg",
          document("width='16' height='16'", "<defs><rect id='a' width='1' height='1'/><g id='b'><use xlink:href='#a'/>"
                                             "<use xlink:href='#a' x='2'/></g></defs><use xlink:href='#b' y='3'/>"));
    write("entity.svg", "<!DOCTYPE svg [<!ENTITY a 'aaaa'><!ENTITY b '&a;&a;&a;'>]>" +
                            document("width='4' height='4'", "<g>&b;</g>"));
    // Unlike image.svg, this points at a file outside the document.
    write("external.svg", document("width='4' height='4'", "<image width='4' height='4' xlink:href='/etc/hostname'/>"));
    // The root gets no width, height or viewBox at all.
    write("nosize.svg", document("", "<rect width='4' height='4'/>"));
}
