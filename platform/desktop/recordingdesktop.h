// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop the tests set: it keeps what it was shown.

#include "platform/desktop/desktopbackend.h"

// A desktop of a given size that keeps every picture shown on it, whole; it
// installs itself for its lifetime. With `failing` set it refuses to show.
class RecordingDesktop : public DesktopBackend {
public:
    explicit RecordingDesktop(QSize screen);
    ~RecordingDesktop() override;
    RecordingDesktop(const RecordingDesktop&) = delete;
    RecordingDesktop& operator=(const RecordingDesktop&) = delete;
    [[nodiscard]] Result<QSize> screen() override { return screen_; }
    [[nodiscard]] Result<> show(DesktopPicture& picture) override;

    QList<QImage> shown;
    bool failing = false;
    int bandRows = 0;  // rows per band asked of the picture; 0: its own choice

private:
    QSize screen_;
};
