// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window where the origin is typed in screen pixels, one value an axis,
// and where, on a desktop of several monitors, the bitmap can be centred on
// one of them. Text that is no origin is refused in the window itself, with
// what is allowed; only OK with two valid values gives an origin.

#include "forms/combobox.h"
#include "forms/commandbutton.h"
#include "forms/form.h"
#include "forms/label.h"
#include "forms/textbox.h"
#include "platform/desktop/x11desktopwindow.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>

#include <optional>

class QWidget;

// Shows the window modal to `owner` with `origin` filled in; `bitmap` is the
// bitmap's size in pixels, `monitors` the desktop's. Gives the origin chosen,
// none when the window was cancelled or closed.
[[nodiscard]] std::optional<QPoint> showOriginFrm(QWidget* owner, QPoint origin, QSize bitmap,
                                                  const QList<Monitor>& monitors);

class OriginFrm : public QObject {
    Q_OBJECT

public:
    OriginFrm(QPoint origin, QSize bitmap, const QList<Monitor>& monitors);
    void showModal(QWidget* owner);
    // The origin OK took; none before OK, and after a refusal or Cancel.
    [[nodiscard]] std::optional<QPoint> result() const { return result_; }

    Form OriginForm;
    TextBox& TextX;
    TextBox& TextY;
    CommandButton& OK_Button;
    CommandButton& Cancel_Button;
    Label& MessageLabel;
    ComboBox& MonitorList;
    CommandButton& CentreButton;

    void OK_Button_Click();
    void CentreButton_Click();

private:
    void wireEvents();
    void listMonitors();
    // The value of `box`, or none after telling in the window what `axis` takes.
    [[nodiscard]] std::optional<int> checkedOrigin(TextBox& box, const QString& axis);

    QSize bitmap_;
    QList<Monitor> monitors_;
    std::optional<QPoint> result_;
};
