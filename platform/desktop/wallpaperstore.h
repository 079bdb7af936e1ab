// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where Kelvo keeps the pictures it hands to desktops that read a file:
// $XDG_DATA_HOME/kelvo/wallpaper (~/.local/share/kelvo/wallpaper). Each set
// gets new names, since desktops cache a picture by its path; the older
// pictures of a desktop go once it has taken the new ones, and nothing else
// there is ever touched.

#include "platform/expected.h"

#include <QString>
#include <QStringList>

class WallpaperStore {
public:
    // `desktop` tells one desktop's pictures from another's: "gnome".
    explicit WallpaperStore(QString desktop);

    [[nodiscard]] static QString directory();
    // Creates the directory (0700) when it is missing and keeps it private;
    // why not when it cannot be made, kept private or written.
    [[nodiscard]] Result<> prepare() const;
    // A new path for picture `index` of one set; every call gives another.
    // A pixel ratio above 1 marks the name as Qt marks a high-DPI picture
    // ("@2x"), so that a desktop drawing with Qt Quick shows it 1:1.
    [[nodiscard]] QString newPath(int index, int pixelRatio = 1);
    // Removes this desktop's pictures other than `kept`: regular files of
    // Kelvo's naming, owned by the user.
    void removeAllBut(const QStringList& kept) const;

private:
    [[nodiscard]] QString prefix() const;

    QString desktop_;
    QString stamp_;
};
