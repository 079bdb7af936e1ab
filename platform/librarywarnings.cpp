// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/librarywarnings.h"

#include <QLoggingCategory>

void silenceLibraryWarnings()
{
    // Qt's readers pass libpng's, libjpeg's and libtiff's messages on under
    // these categories; Qt's further image plugins keep theirs under
    // qt.imageformats, KDE's (HEIF, AVIF, JPEG XL where installed) under
    // kf.imageformats.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false\n"
                                                    "qt.imageformats*=false\n"
                                                    "kf.imageformats*=false\n"
                                                    "qt.gui.icc*=false\n"
                                                    "qt.svg*=false"));
}
