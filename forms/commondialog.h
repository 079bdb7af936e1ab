// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The common dialog control, file-open dialog: the program sets its
// properties, shows it modal to the form, and judges the outcome by the error
// code it returns. Tests put a handler in place of the real dialog that
// answers it and keeps what was asked.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

constexpr int cdlOFNReadOnly = 0x1;  // Flags: the read-only check box is checked
constexpr int cdlCancel = 32755;     // the error a cancelled dialog reports when CancelError is set
// The other errors of the open dialog.
constexpr int cdlInitialization = 32765;   // the dialog could not be set up: no GUI application to show it
constexpr int cdlInvalidFileName = 20477;  // what was chosen is no regular file (a FIFO, a device) or is gone

// What the dialog was asked to show.
struct FileDialogRequest {
    QString defaultExt;
    QString dialogTitle;
    QString filter;  // "description|patterns|description|patterns|..."
    int filterIndex = 0;
    int flags = 0;
    bool cancelError = false;
    QString initDir;
    QWidget* owner = nullptr;
};

// How it ended: error 0 with the chosen file, cdlCancel, or another error.
// Only a chosen file brings flags and filterIndex back to the control.
struct FileDialogAnswer {
    int error = 0;
    QString fileName;  // full path
    int flags = 0;
    int filterIndex = 1;
};

class FileDialogHandler {
public:
    virtual ~FileDialogHandler() = default;
    virtual FileDialogAnswer showOpen(const FileDialogRequest& request) = 0;
};

// Replaces the real dialog with `handler` while installed; nullptr restores it.
void setFileDialogHandler(FileDialogHandler* handler);

// The Filter property as the dialog lists it: one Qt name filter for each
// description|patterns pair (a trailing "|" ends the list, a description
// without patterns is dropped), showing the description as written.
[[nodiscard]] QStringList fileDialogNameFilters(const QString& filter);

// Answers each dialog with the next of `answers` (a cancel when none is left)
// and keeps every request; installs itself for its lifetime.
class RecordingFileDialogs : public FileDialogHandler {
public:
    RecordingFileDialogs() { setFileDialogHandler(this); }
    ~RecordingFileDialogs() override { setFileDialogHandler(nullptr); }
    FileDialogAnswer showOpen(const FileDialogRequest& request) override;
    QList<FileDialogAnswer> answers;
    QList<FileDialogRequest> shown;
};

class CommonDialog : public QObject {
    Q_OBJECT

public:
    CommonDialog(const QString& name, QWidget* owner, QObject* parent);

    void setDefaultExt(const QString& ext) { request_.defaultExt = ext; }
    void setDialogTitle(const QString& title) { request_.dialogTitle = title; }
    void setFilter(const QString& filter) { request_.filter = filter; }
    void setFilterIndex(int index) { request_.filterIndex = index; }
    void setFlags(int flags) { request_.flags = flags; }
    void setCancelError(bool on) { request_.cancelError = on; }
    void setInitDir(const QString& dir) { request_.initDir = dir; }

    // Shows the open dialog and waits for it. Returns 0 when a file was chosen
    // (fileName() is its full path), cdlCancel when cancelled with CancelError
    // set (0 without it, leaving fileName() as it was), or another error code.
    [[nodiscard]] int showOpen();
    [[nodiscard]] QString fileName() const { return fileName_; }
    [[nodiscard]] int flags() const { return request_.flags; }
    [[nodiscard]] int filterIndex() const { return request_.filterIndex; }

private:
    FileDialogRequest request_;
    QString fileName_;
};
