// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The typed-origin window's handlers: checking what was typed, and centring
// on one monitor.

#include "originfrm.h"

#include "core/origintext.h"
#include "core/previewmath.h"
#include "originfrmdesign.h"

namespace {

// Lets the user type an origin, or work one out from a chosen monitor, and hands it back to the
// caller. showOriginFrm builds a fresh window for each call, shows it modally and then reads
// result(). The constructor fills the text boxes, then the monitor list, and connects the buttons
// last. Centring only writes into the text boxes; OK is the one path that stores a result, and
// only after both texts pass checkedOrigin. Refusals and centring notes share MessageLabel, each
// replacing the one before.
const QString AxisX = QStringLiteral("横（Ｘ）");
const QString AxisY = QStringLiteral("縦（Ｙ）");

QString monitorText(int number, const Monitor& monitor)
{
    const QRect g = monitor.geometry;
    // Gives, for a second monitor to the right of the first, モニター2：1920×1080（1920, 0）.
    QString text =
        QStringLiteral("モニター%1：%2×%3（%4, %5）").arg(number).arg(g.width()).arg(g.height()).arg(g.x()).arg(g.y());
    if (monitor.primary)
        text += QStringLiteral("　主モニター");
    return text;
}

QString movedOffZeroText(const QString& axis, int origin)
{
    return QStringLiteral("%1は 0（デスクトップ全体の中央）になるため、%2 にしました。").arg(axis).arg(origin);
}

}  // namespace

std::optional<QPoint> showOriginFrm(QWidget* owner, QPoint origin, QSize bitmap, const QList<Monitor>& monitors)
{
    OriginFrm window(origin, bitmap, monitors);
    window.showModal(owner);
    return window.result();
}

OriginFrm::OriginFrm(QPoint origin, QSize bitmap, const QList<Monitor>& monitors)
    : OriginForm(ORIGINFRM()), TextX(OriginForm.control<TextBox>(QStringLiteral("TextX"))),
      TextY(OriginForm.control<TextBox>(QStringLiteral("TextY"))),
      OK_Button(OriginForm.control<CommandButton>(QStringLiteral("OK_Button"))),
      Cancel_Button(OriginForm.control<CommandButton>(QStringLiteral("Cancel_Button"))),
      MessageLabel(OriginForm.control<Label>(QStringLiteral("MessageLabel"))),
      MonitorList(OriginForm.control<ComboBox>(QStringLiteral("MonitorList"))),
      CentreButton(OriginForm.control<CommandButton>(QStringLiteral("CentreButton"))), bitmap_(bitmap),
      monitors_(monitors)
{
    TextX.setText(QString::number(origin.x()));
    TextY.setText(QString::number(origin.y()));
    listMonitors();
    wireEvents();
}

void OriginFrm::wireEvents()
{
    connect(&OK_Button, &Control::click, this, &OriginFrm::OK_Button_Click);
    connect(&Cancel_Button, &Control::click, &OriginForm, &Form::close);
    connect(&CentreButton, &Control::click, this, &OriginFrm::CentreButton_Click);
}

// One monitor is the whole desktop: centring on it is the Options menu's own centring.
void OriginFrm::listMonitors()
{
    const bool several = monitors_.size() > 1;
    OriginForm.control<Label>(QStringLiteral("MonitorLabel")).setVisible(several);
    MonitorList.setVisible(several);
    CentreButton.setVisible(several);
    if (!several) {
        // The monitor controls are also hidden above, so shortening the window only removes the
        // empty space they leave.
        OriginForm.setHeight(OriginFrmHeightWithoutMonitors);
        return;
    }
    // Items are added in the order of monitors_, so a list index is also an index into it;
    // CentreButton_Click depends on that. Only the number shown starts at 1.
    for (int i = 0; i < monitors_.size(); ++i)
        MonitorList.addItem(monitorText(i + 1, monitors_.at(i)));
    MonitorList.setListIndex(0);
}

void OriginFrm::showModal(QWidget* owner)
{
    OriginForm.centreOnPrimaryMonitor();
    // Set before the modal show, because code after it runs only once the window is closed.
    TextX.setFocusSelected();
    OriginForm.showModal(owner);
}

void OriginFrm::OK_Button_Click()
{
    // The axes are checked one at a time, so with two bad values the message and the focus go to
    // X, and Y is not looked at until X is valid.
    const std::optional<int> x = checkedOrigin(TextX, AxisX);
    if (!x)
        return;
    const std::optional<int> y = checkedOrigin(TextY, AxisY);
    if (!y)
        return;
    result_ = QPoint(*x, *y);
    OriginForm.close();
}

std::optional<int> OriginFrm::checkedOrigin(TextBox& box, const QString& axis)
{
    const std::optional<int> origin = originFromText(box.text());
    if (!origin) {
        // Both values go in through one arg call, so a typed %1 or %2 is shown as it is and not
        // taken for a placeholder.
        MessageLabel.setCaption(
            QStringLiteral("%1の「%2」は使えません。-32767 から 32767 までの整数を、空白を入れずに入力してください。")
                .arg(axis, box.text()));
        box.setFocusSelected();
    }
    return origin;
}

void OriginFrm::CentreButton_Click()
{
    const int index = MonitorList.listIndex();
    // Keeps at() below within the list, also when there are no monitors or nothing is selected.
    if (index < 0 || index >= monitors_.size())
        return;
    const QRect monitor = monitors_.at(index).geometry;
    const CentredOrigin x = originCentredOn(monitor.x(), monitor.width(), bitmap_.width());
    const CentredOrigin y = originCentredOn(monitor.y(), monitor.height(), bitmap_.height());
    TextX.setText(QString::number(x.origin));
    TextY.setText(QString::number(y.origin));
    QStringList notes;
    // An origin of 0 stands for the centre of the whole desktop, so it cannot express a place on
    // one monitor. Where originCentredOn had to move off it, the user is told which axis changed
    // and to what.
    if (x.movedOffZero)
        notes << movedOffZeroText(AxisX, x.origin);
    if (y.movedOffZero)
        notes << movedOffZeroText(AxisY, y.origin);
    // With no notes the joined text is empty, which clears an earlier refusal or note.
    MessageLabel.setCaption(notes.join(QLatin1Char('\n')));
}
