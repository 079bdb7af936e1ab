#pragma once
// The running program as the forms toolkit describes it: its title (the
// caption of its message boxes), its directory and its help file.

#include <QString>

class Application {
public:
    [[nodiscard]] QString title() const { return title_; }
    void setTitle(const QString& title) { title_ = title; }
    [[nodiscard]] QString helpFile() const { return helpFile_; }
    void setHelpFile(const QString& helpFile) { helpFile_ = helpFile; }
    // The directory of the executable, symbolic links resolved, without a trailing '/'.
    [[nodiscard]] QString path() const;
    // The executable's file name without its directory.
    [[nodiscard]] QString exeName() const;

private:
    QString title_;
    QString helpFile_;
};

// The one application object of the program.
[[nodiscard]] Application& App();
