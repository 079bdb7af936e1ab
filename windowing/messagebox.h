// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Modal message boxes with the style's icon, owned by the window in front.
// Tests install a handler in their place that answers them and keeps what was
// shown.

#include <QList>
#include <QString>

constexpr int MB_OK = 0;
constexpr int MB_ICONSTOP = 16;
constexpr int MB_ICONINFORMATION = 64;
constexpr int IDOK = 1;

struct MessageBoxRecord {
    QString text;
    int style = MB_OK;
    QString title;
    QString reason;  // why, in the platform's words, below the text; empty: none
};

class MessageBoxHandler {
public:
    virtual ~MessageBoxHandler() = default;
    // Shows the box and returns the button chosen.
    virtual int show(const MessageBoxRecord& box) = 0;
};

// Shows `text` in a modal box of `style` titled `title` and returns the
// button chosen (IDOK). A `reason` stands below the text on a line of its
// own, the text itself kept as it is.
int ShowMessageBox(const QString& text, const QString& title, int style, const QString& reason = QString());

// Replaces the real message boxes with `handler` while it is installed; the
// recording handler below installs itself for its lifetime.
void setMessageBoxHandler(MessageBoxHandler* handler);

class RecordingMessageBoxes : public MessageBoxHandler {
public:
    RecordingMessageBoxes() { setMessageBoxHandler(this); }
    ~RecordingMessageBoxes() override { setMessageBoxHandler(nullptr); }
    int show(const MessageBoxRecord& box) override
    {
        shown.append(box);
        return IDOK;
    }
    QList<MessageBoxRecord> shown;
};
