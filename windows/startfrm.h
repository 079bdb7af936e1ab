// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kelvo's splash window: opens with rectangles growing from its centre, stays
// above the other windows for about three seconds while the main window
// starts behind it, and then closes itself. It is built once per run.

#include "forms/form.h"
#include "forms/label.h"
#include "forms/timer.h"

#include <QObject>

class QWidget;

class StartFrm : public QObject {
    Q_OBJECT

public:
    // Builds the window from its design, hidden.
    explicit StartFrm(QObject* parent = nullptr);

    // Runs the load handler and returns; the window then closes on its own
    // timer. Once shown, or closed, it is not loaded again.
    void Show();
    // Closes the window if it is open.
    void Unload();
    [[nodiscard]] bool isLoaded() const;

    Form StartFrmForm;
    Label& Label3;
    Timer Timer1;

    void Form_Load();
    void Timer1_Timer();

private:
    int TickCount = 0;  // ticks since the timer started; never reset
    bool shown_ = false;
};

// Draws rectangles on the screen growing from the window's centre out to the
// window's own rectangle, then shows the window over them.
void AnimateOpening(Form& window);
// Keeps the window above every window that is not topmost, without taking
// the activation or moving it.
void MakeTopmost(QWidget* window);
