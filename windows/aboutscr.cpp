// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The About window's handlers: filling in the system information, the drag
// by the title panel, and the credits that scroll in the viewport.

#include "aboutscr.h"

#include "aboutscrdesign.h"
#include "forms/application.h"
#include "forms/messagebox.h"
#include "forms/screen.h"
#include "platform/syscolors.h"
#include "platform/systeminfo.h"
#include "services/bevelframe.h"
#include "windowing/windowmessages.h"

namespace {

// Runs the About window from its design to its close. The constructor binds the named controls,
// connects the handlers and fills the caption panel; each activation then writes the system
// details into two labels. A right press on Label3 brings up the credits panel and starts Timer1,
// whose ticks move Picture3 up inside Picture2. Another StartCredits or the unload stops that
// timer.
const QString CrLf = QStringLiteral("\r\n");

}  // namespace

void showAboutScr(QWidget* owner)
{
    AboutScr about;
    about.showModal(owner);
}

AboutScr::AboutScr()
    : AboutScrForm(ABOUTSCR()), NamePanel(AboutScrForm.control<Label>(QStringLiteral("NamePanel"))),
      Label2(AboutScrForm.control<Label>(QStringLiteral("Label2"))),
      Label3(AboutScrForm.control<Label>(QStringLiteral("Label3"))),
      InfoBox(AboutScrForm.control<Label>(QStringLiteral("InfoBox"))),
      ValueBox(AboutScrForm.control<Label>(QStringLiteral("ValueBox"))),
      Command1(AboutScrForm.control<CommandButton>(QStringLiteral("Command1"))),
      Picture1(AboutScrForm.control<PictureBox>(QStringLiteral("Picture1"))),
      Picture2(AboutScrForm.control<PictureBox>(QStringLiteral("Picture2"))),
      Picture3(AboutScrForm.control<PictureBox>(QStringLiteral("Picture3")))
{
    Timer1.setEnabled(false);
    Timer1.setInterval(30);
    wireEvents();
    Form_Load();
}

void AboutScr::wireEvents()
{
    connect(&AboutScrForm, &Form::activate, this, &AboutScr::Form_Activate);
    connect(&AboutScrForm, &Form::unload, this, [this] { Timer1.setEnabled(false); });
    connect(&Command1, &Control::click, this, &AboutScr::Command1_Click);
    connect(&NamePanel, &Control::mouseDown, this, &AboutScr::NamePanel_MouseDown);
    connect(&Label3, &Control::mouseDown, this, &AboutScr::Label3_MouseDown);
    connect(&Picture1, &Control::click, this, &AboutScr::Picture1_Click);
    connect(&Timer1, &Timer::timer, this, &AboutScr::Timer1_Timer);
}

void AboutScr::showModal(QWidget* owner)
{
    AboutScrForm.showModal(owner);
}

void AboutScr::Form_Load()
{
    // The design gives the panel no height, so it comes from one full-width character in the
    // form's font. The frame round the panel is drawn last, once that height is set.
    NamePanel.setHeight(AboutScrForm.textHeight(QStringLiteral("漢")));
    NamePanel.setBackColor(GetSysColor(COLOR_ACTIVECAPTION));
    NamePanel.setForeColor(GetSysColor(COLOR_CAPTIONTEXT));
    NamePanel.setCaption(App().title());
    DrawRaisedBevel(AboutScrForm);
    AboutScrForm.centreOnPrimaryMonitor();
    DrawSunkenFrame(NamePanel, AboutScrForm);
}

// The free memory is a 64-bit count: more than 4 GB free shows whole.
void AboutScr::Form_Activate()
{
    const quint32 flags = GetWinFlags();
    const QString mode =
        flags & WF_ENHANCED ? QStringLiteral("エンハンスト モード") : QStringLiteral("スタンダード モード");
    const QString coprocessor = flags & WF_80x87 ? QStringLiteral("あり") : QStringLiteral("なし");
    const QString memory = QString::number(GetFreeSpace(0) / 1024) + QStringLiteral(" KB");
    InfoBox.setCaption(mode + CrLf + QStringLiteral("使用可能メモリ:") + CrLf + QStringLiteral("数値演算プロセッサ:"));
    ValueBox.setCaption(CrLf + memory + CrLf + coprocessor);
}

void AboutScr::Command1_Click()
{
    AboutScrForm.close();
}

void AboutScr::NamePanel_MouseDown(int button, int, double, double)
{
    if (button != vbLeftButton)
        return;
    // A mouse capture held since the press must be let go before the system's move loop can take
    // the mouse. SC_MOVE with HTCAPTION then starts the move that a drag by a title bar would.
    ReleaseCapture();
    SendMessage(AboutScrForm.hWnd(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

void AboutScr::Label3_MouseDown(int button, int, double, double)
{
    if (button == vbRightButton) {
        Picture1.setVisible(true);
        StartCredits();
        return;
    }
    MsgBox(QStringLiteral("そのボタンじゃないよ") + QLatin1Char('\n') + QStringLiteral("違うボタンを押してね"), MB_OK);
}

void AboutScr::Picture1_Click()
{
    StartCredits();
}

// The strip starts just below the viewport and rises one step a tick; once
// wholly out at the top it starts again from below.
void AboutScr::Timer1_Timer()
{
    const double step = Timer1Tag.toInt() * formTwipsPerPixel();
    // The test is on the bottom edge before the move. With a height of 5175 and a step of 15, top
    // -5175 still moves to -5190; the next tick finds the bottom at -15 and sends the strip back
    // below.
    if (Picture3.top() + Picture3.height() >= 0)
        Picture3.setTop(Picture3.top() - step);
    else
        Picture3.setTop(Picture2.scaleHeight());
}

void AboutScr::StartCredits()
{
    Picture2.cls();
    Picture3.cls();
    Timer1.setEnabled(false);
    Picture3.setVisible(false);
    Picture3.setAutoRedraw(true);
    Picture3.setTop(Picture2.scaleHeight());
    Picture3.setBackColor(Picture2.backColor());
    // Room for 25 lines, two more than the credits have, in the strip's own font.
    Picture3.setHeight(25 * Picture3.textHeight(QStringLiteral("A")));
    Picture3.setCurrentY(0);
    for (const QString& line : aboutCredits())
        PrintCentred(Picture3, line);
    InfoBox.setVisible(false);
    ValueBox.setVisible(false);
    Picture3.setVisible(true);
    Timer1.setEnabled(true);
}

void AboutScr::PrintCentred(PictureBox& box, const QString& text)
{
    // Half the width left over goes on the left: 2800 wide with text of 1000 starts at 900.
    box.setCurrentX((box.scaleWidth() - box.textWidth(text)) / 2);
    box.print(text);
}
