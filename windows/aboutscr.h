// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Kelvo's About window: the application title on a panel in the title-bar
// colours (drag it to move the window), the Windows mode, the free memory and
// the maths coprocessor, and a credits panel behind a right click on the
// author credit. showAboutScr builds a fresh window each time, so every
// opening starts from the design.

#include "forms/commandbutton.h"
#include "forms/form.h"
#include "forms/label.h"
#include "forms/picturebox.h"
#include "forms/timer.h"

#include <QObject>
#include <QString>

class QWidget;

// Shows the About window modal to `owner` and returns once it is closed.
void showAboutScr(QWidget* owner);

class AboutScr : public QObject {
    Q_OBJECT

public:
    // Builds the window from its design and runs its load handler.
    AboutScr();
    void showModal(QWidget* owner);

    Form AboutScrForm;
    Label& NamePanel;
    Label& Label2;
    Label& Label3;
    Label& InfoBox;
    Label& ValueBox;
    CommandButton& Command1;
    PictureBox& Picture1;
    PictureBox& Picture2;
    PictureBox& Picture3;
    Timer Timer1;
    QString Timer1Tag = QStringLiteral("1");  // pixels scrolled a tick

    void Form_Load();
    void Form_Activate();
    void Command1_Click();
    void NamePanel_MouseDown(int button, int shift, double x, double y);
    void Label3_MouseDown(int button, int shift, double x, double y);
    void Picture1_Click();
    void Timer1_Timer();

    void StartCredits();
    static void PrintCentred(PictureBox& box, const QString& text);

private:
    void wireEvents();
};
