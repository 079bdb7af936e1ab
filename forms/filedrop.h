// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file-drop target control: files dropped from a file manager onto its
// form's window, or onto the form's icon while the form is minimized, arrive
// as text/uri-list; the first local file of a drop is reported by its full
// path. A drop is only ever taken as a copy, never a move; drops of anything
// else are refused.

#include <QObject>
#include <QString>

class Form;
class QEvent;
class QWidget;

class FileDropTarget : public QObject {
    Q_OBJECT

public:
    FileDropTarget(const QString& name, Form& form);

signals:
    void fileDropped(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* window);
};
