// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A format's own library opened the first time a file of that format is
// opened, not when the program starts: libjxl and libheif bring a dozen
// libraries with them (codecs, their SIMD dispatch) whose loading alone
// cost more than setting a small picture, at every login.

#include <QString>

class FormatLibrary {
public:
    // `soname` as the dynamic loader finds it ("libjxl.so.0.7"); opened at
    // once, and kept open for the program's life.
    explicit FormatLibrary(const char* soname);

    // The function `name`, or null with the reason in error().
    [[nodiscard]] void* symbol(const char* name);
    [[nodiscard]] const QString& error() const { return error_; }

private:
    void* handle_;
    QString error_;
};

// `name` of `library` as a pointer to a function of type F, or null.
template <typename F> F* formatFunction(FormatLibrary& library, const char* name)
{
    return reinterpret_cast<F*>(library.symbol(name));
}
