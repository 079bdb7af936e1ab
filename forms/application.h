// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running program as the forms toolkit describes it: its title (the
// caption of its message boxes), its directory and its help file.

#include <QIcon>
#include <QString>

class Application {
public:
    [[nodiscard]] QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    [[nodiscard]] QString helpFile() const { return helpFile_; }
    void setHelpFile(const QString& helpFile) { helpFile_ = helpFile; }
    // The program's icon in every size it comes in: every window without an
    // icon of its own (message boxes, dialogs, the help viewer, a form's
    // icon, a form whose design has none) shows it to the window manager.
    [[nodiscard]] QIcon icon() const { return icon_; }
    void setIcon(const QIcon& icon);
    // The directory of the executable, symbolic links resolved, without a trailing '/'.
    [[nodiscard]] QString path() const;
    // The executable's base name: no directory, no extension.
    [[nodiscard]] QString exeName() const;
    // The name the program's own files are installed under: data in
    // ../share/<name>/ and libraries in ../lib/<name>/ beside the executable's
    // directory. Unset, the program's files are beside the executable only.
    void setInstalledName(const QString& name) { installedName_ = name; }
    // The directory that holds the program's file `fileName` (matched without
    // regard to ASCII case): the installed place for its kind first, then the
    // executable's own directory, as a build tree has it. When neither holds
    // it, the installed place if that directory exists, else path(). No search
    // path and never the current directory.
    [[nodiscard]] QString dataDir(const QString& fileName) const;
    [[nodiscard]] QString libraryDir(const QString& fileName) const;
    // Makes path() and exeName() report `dir` and `exeName` instead of the
    // running executable, so tests can place the program anywhere; an empty
    // `dir` goes back to the executable.
    void setPathForTesting(const QString& dir, const QString& exeName);
    // Ends the program: every event loop returns, open windows go with it.
    void end();

private:
    QString title_;
    QString helpFile_;
    QIcon icon_;
    QString testDir_;
    QString testExeName_;
    QString installedName_;

    [[nodiscard]] QString programFileDir(const QString& installedParent, const QString& fileName) const;
};

// The one application object of the program.
[[nodiscard]] Application& App();

// Gives Qt's own standard texts (dialog labels and buttons, text field menus)
// in `language` ("ja"): loads Qt's translation for it from Qt's translations
// directory, in place of one loaded before. Returns false, Qt's texts staying
// English, when there is no application yet or no translation for it.
bool loadQtTranslations(const QString& language);
