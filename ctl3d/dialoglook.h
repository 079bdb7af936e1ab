// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 3D look of dialog boxes: button-face grey, raised buttons, sunken edit
// fields and lists, chiselled group boxes, no size grip. While installed it
// is given to every dialog box of the process as it is first polished.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QStyle;

class DialogLook : public QObject {
public:
    DialogLook();
    // Gives the dialogs still open their own look (and size grip) back.
    ~DialogLook() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTo(QWidget* widget);

    std::unique_ptr<QStyle> style_;
    QList<QPointer<QWidget>> styled_;
    QList<QPointer<QWidget>> coloured_;
};
