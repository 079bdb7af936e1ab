// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The typed-origin window: the values it takes and refuses and what it says,
// the monitors it offers, centring on one of them, and its modal show.

#include "windows/originfrm.h"

#include "support/testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Drives the origin window mostly by setting its fields and calling its button handlers directly,
// without showing it; one test goes through the real modal show with keys and mouse. An origin
// typed or filled in by centring becomes the result only on OK, and a refused value leaves the
// window open with a message. On either axis 0 means centred on the whole desktop, so centring on
// a monitor has to avoid producing it.
const QSize Bitmap(320, 240);

// Two monitors of different sizes side by side, the second the primary.
QList<Monitor> twoMonitors()
{
    // The primary is deliberately not the first entry, so a list index and the primary flag cannot
    // be mistaken for each other.
    return {{QStringLiteral("A"), QRect(0, 0, 1280, 800), false},
            {QStringLiteral("B"), QRect(1280, 0, 1024, 768), true}};
}

}  // namespace

class OriginFrmTest : public QObject {
    Q_OBJECT

private slots:
    void init() { windows_ = std::make_unique<TemporaryWindowsDir>(); }
    void cleanup() { windows_.reset(); }
    void opensWithTheOrigin();
    void values_data();
    void values();
    void monitorsOffered_data();
    void monitorsOffered();
    void centringOnAMonitor_data();
    void centringOnAMonitor();
    void modalShowGivesTheOrigin_data();
    void modalShowGivesTheOrigin();

private:
    std::unique_ptr<TemporaryWindowsDir> windows_;
};

void OriginFrmTest::opensWithTheOrigin()
{
    OriginFrm window(QPoint(-12, 0), Bitmap, twoMonitors());
    QCOMPARE(window.TextX.text(), QStringLiteral("-12"));
    QCOMPARE(window.TextY.text(), QStringLiteral("0"));
    QCOMPARE(window.OriginForm.caption(), QStringLiteral("原点の指定"));
    // No message and no result at the start: a result exists only once OK has accepted the values.
    QVERIFY(window.MessageLabel.caption().isEmpty());
    QVERIFY(!window.result());
}

void OriginFrmTest::values_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("message");  // what the window says of a refusal
    QTest::newRow("both placed") << "123"
                                 << "-45" << true << "";
    QTest::newRow("an axis centred") << "0"
                                     << "40" << true << "";
    // The range is symmetric, so -32767 is the lowest value taken, and 32768 in the row below is
    // the first one beyond the top.
    QTest::newRow("the range's ends") << "-32767"
                                      << "32767" << true << "";
    // The common end of each refusal. In front of it the message names the axis and quotes the
    // text as typed, so an empty field shows as empty brackets.
    const QString allowed =
        QStringLiteral("は使えません。-32767 から 32767 までの整数を、空白を入れずに入力してください。");
    QTest::newRow("out of range") << "32768"
                                  << "0" << false << "横（Ｘ）の「32768」" + allowed;
    QTest::newRow("not a number") << "1"
                                  << "abc" << false << "縦（Ｙ）の「abc」" + allowed;
    QTest::newRow("empty") << ""
                           << "5" << false << "横（Ｘ）の「」" + allowed;
    QTest::newRow("with a space") << "1 2"
                                  << "5" << false << "横（Ｘ）の「1 2」" + allowed;
    // Both fields are wrong, yet only X is named: the check stops at the first refusal.
    QTest::newRow("x checked first") << "x"
                                     << "y" << false << "横（Ｘ）の「x」" + allowed;
}

void OriginFrmTest::values()
{
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(bool, taken);
    QFETCH(QString, message);
    // Starts from 7, 7, which no row uses, so an accepted result must come from the typed text.
    OriginFrm window(QPoint(7, 7), Bitmap, twoMonitors());
    window.TextX.setText(x);
    window.TextY.setText(y);
    window.OK_Button_Click();
    QCOMPARE(window.result().has_value(), taken);
    // The window unloads only when the values are taken; after a refusal it stays, so that the
    // user can correct them.
    QCOMPARE(window.OriginForm.isUnloaded(), taken);
    QCOMPARE(window.MessageLabel.caption(), message);
    // A refusal leaves the optional empty, and reading it then would be undefined.
    if (taken)
        QCOMPARE(*window.result(), QPoint(x.toInt(), y.toInt()));
}

void OriginFrmTest::monitorsOffered_data()
{
    QTest::addColumn<QList<Monitor>>("monitors");
    QTest::addColumn<QStringList>("items");
    // Entries are numbered from 1 in list order and give size, then position, with the primary
    // marked at the end. The names A and B do not appear in them.
    QTest::newRow("two") << twoMonitors()
                         << QStringList{"モニター1：1280×800（0, 0）", "モニター2：1024×768（1280, 0）　主モニター"};
    QTest::newRow("one") << QList<Monitor>{{QString(), QRect(0, 0, 1280, 1024), true}} << QStringList{};
    QTest::newRow("none known") << QList<Monitor>{} << QStringList{};
}

// With one monitor the choice is the whole desktop's centring, and the window
// leaves it out.
void OriginFrmTest::monitorsOffered()
{
    QFETCH(QList<Monitor>, monitors);
    QFETCH(QStringList, items);
    OriginFrm window(QPoint(1, 1), Bitmap, monitors);
    QStringList listed;
    for (int i = 0; i < window.MonitorList.listCount(); ++i)
        listed << window.MonitorList.list(i);
    QCOMPARE(listed, items);
    QCOMPARE(window.MonitorList.isVisible(), !items.isEmpty());
    QCOMPARE(window.CentreButton.isVisible(), !items.isEmpty());
    // With a choice on offer the first monitor is preselected, so the centring button has
    // something to work on at once; an empty list has index -1.
    QCOMPARE(window.MonitorList.listIndex(), items.isEmpty() ? -1 : 0);
}

void OriginFrmTest::centringOnAMonitor_data()
{
    QTest::addColumn<QList<Monitor>>("monitors");
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QString>("message");
    // The monitor's corner plus half the space left over: (1280 - 320) / 2 = 480 and (800 - 240) /
    // 2 = 280. On the second monitor X also gets its left edge, 1280 + 352 = 1632.
    QTest::newRow("first") << twoMonitors() << 0 << Bitmap << QPoint(480, 280) << "";
    QTest::newRow("second") << twoMonitors() << 1 << Bitmap << QPoint(1632, 264) << "";
    const QList<Monitor> stacked{{QString(), QRect(0, 0, 320, 240), true}, {QString(), QRect(0, 240, 640, 480), false}};
    // The bitmap is exactly as large as this monitor, so both axes come out at 0 and are moved to
    // 1, each with its own line in the message.
    QTest::newRow("0 on both axes goes to 1") << stacked << 0 << Bitmap << QPoint(1, 1)
                                              << "横（Ｘ）は 0（デスクトップ全体の中央）になるため、1 にしました。\n"
                                                 "縦（Ｙ）は 0（デスクトップ全体の中央）になるため、1 にしました。";
    // Here X is (640 - 641) / 2 = -0.5, which is 0 in whole pixels but lies left of it, so it
    // becomes -1 rather than 1. Y is 240 + (480 - 240) / 2 = 360 and needs no change.
    QTest::newRow("0 on one axis, the centre left of it")
        << stacked << 1 << QSize(641, 240) << QPoint(-1, 360)
        << "横（Ｘ）は 0（デスクトップ全体の中央）になるため、-1 にしました。";
}

// The origin puts the bitmap's centre on the monitor's; the window then
// places it as typed, on OK.
void OriginFrmTest::centringOnAMonitor()
{
    QFETCH(QList<Monitor>, monitors);
    QFETCH(int, index);
    QFETCH(QSize, bitmap);
    QFETCH(QPoint, origin);
    QFETCH(QString, message);
    OriginFrm window(QPoint(7, 7), bitmap, monitors);
    window.MonitorList.setListIndex(index);
    window.CentreButton_Click();
    QCOMPARE(QPoint(window.TextX.text().toInt(), window.TextY.text().toInt()), origin);
    QCOMPARE(window.MessageLabel.caption(), message);
    // Centring only fills in the two fields; the user may still change them before OK.
    QVERIFY(!window.result());
    window.OK_Button_Click();
    QCOMPARE(window.result(), std::optional<QPoint>(origin));
}

void OriginFrmTest::modalShowGivesTheOrigin_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("taken");
    QTest::newRow("OK") << "OK_Button" << true;
    QTest::newRow("Cancel") << "Cancel_Button" << false;
}

// Typed into the window shown modal, with the keys and the button.
void OriginFrmTest::modalShowGivesTheOrigin()
{
    QFETCH(QString, button);
    QFETCH(bool, taken);
    QTimer poll;
    bool typed = false;
    // showOriginFrm does not return until the window closes, so the typing has to come from a
    // timer that fires inside its event loop. Ticks before the window is up find no modal widget
    // of that name and do nothing.
    connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || window->objectName() != QLatin1String("ORIGINFRM"))
            return;
        // Stopped first, so that no later tick types a second time.
        poll.stop();
        auto* x = window->findChild<QLineEdit*>(QStringLiteral("TextX"));
        // Looked at before any key is sent. The selection matters: the keys replace the 5, giving
        // -300, where otherwise they would be added to it.
        typed = QApplication::focusWidget() == x && x->selectedText() == QLatin1String("5");
        QTest::keyClicks(x, QStringLiteral("-300"));
        QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
    });
    poll.start(50);
    const std::optional<QPoint> origin = showOriginFrm(nullptr, QPoint(5, 6), Bitmap, twoMonitors());
    // Checked out here because a failed QVERIFY inside the lambda would return from the lambda
    // alone and let the test run on.
    QVERIFY2(typed, "the window opens with the focus on X, its text selected");
    // Y was not touched and keeps its 6. Cancel gives nothing, although -300 had been typed.
    QCOMPARE(origin, taken ? std::optional<QPoint>(QPoint(-300, 6)) : std::nullopt);
}

QTEST_MAIN(OriginFrmTest)
#include "tst_originfrm.moc"
