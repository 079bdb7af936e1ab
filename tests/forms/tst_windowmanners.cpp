// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// How forms behave under a window manager (the suite also runs without one,
// where the same promises hold as far as they can): modal windows and boxes
// stay above their owner and hand the keyboard back, windows centre with
// their frame on the primary monitor, and the icon of a minimized form is no
// task and opens its system menu where it is. Every fact is read back from
// the X server and the window manager, not from Qt.

#include "forms/form.h"
#include "forms/iconicwindow.h"
#include "forms/messagebox.h"
#include "support/testsupport.h"
#include "support/windowmanager.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

FormDesign design(const QString& name, QSizeF outer = QSizeF(4500, 3000))
{
    FormDesign d;
    d.name = name;
    d.caption = name;
    d.outerTwips = outer;
    return d;
}

// The primary monitor as xrandr lists it (" 0: +*Virtual-1 1024/271x768/203+0+0  screen"): the one
// marked primary, else the first.
QRect primaryMonitor()
{
    QProcess xrandr;
    xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    if (!xrandr.waitForFinished())
        return {};
    static const QRegularExpression entry(QStringLiteral(R"(^\s*\d+: \+?(\*?)\S+\s+(\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+))"),
                                          QRegularExpression::MultilineOption);
    QRect first;
    auto matches = entry.globalMatch(QString::fromLatin1(xrandr.readAllStandardOutput()));
    while (matches.hasNext()) {
        const QRegularExpressionMatch m = matches.next();
        const QRect monitor(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!m.captured(1).isEmpty())
            return monitor;
        if (first.isNull())
            first = monitor;
    }
    return first;
}

bool isAbove(QWidget* upper, QWidget* lower)
{
    const QList<unsigned long> order = stackingOrder();
    return order.indexOf(xWindow(upper)) > order.indexOf(xWindow(lower));
}

// The modal window the program shows next, once it is on screen.
QWidget* waitForModal()
{
    QWidget* modal = nullptr;
    waitFor([&modal] {
        modal = QApplication::activeModalWidget();
        return modal && modal->windowHandle() && modal->windowHandle()->isExposed();
    });
    return modal;
}

}  // namespace

class WindowManners : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modalWindowsStayAboveTheirOwner_data();
    void modalWindowsStayAboveTheirOwner();
    void windowsCentreWithTheirFrameOnThePrimaryMonitor_data();
    void windowsCentreWithTheirFrameOnThePrimaryMonitor();
    void iconIsNoTaskAndItsMenuOpensAtIt();
    void messageBoxIsAsWideAsItsTitle();
    void messageBoxReasonStandsBelowItsText();

private:
    void showOwner();
    std::unique_ptr<TemporaryWindowsDir> windows;
    std::unique_ptr<Form> owner;
};

void WindowManners::init()
{
    windows = std::make_unique<TemporaryWindowsDir>();
}

void WindowManners::cleanup()
{
    owner.reset();
    windows.reset();
}

void WindowManners::showOwner()
{
    owner = std::make_unique<Form>(design(QStringLiteral("Owner"), QSizeF(9000, 6000)));
    owner->move(1500, 1500);
    owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(owner->hWnd()));
    owner->hWnd()->activateWindow();
    QVERIFY(waitFor([this] { return focusedWindow() == xWindow(owner->hWnd()); }));
}

void WindowManners::modalWindowsStayAboveTheirOwner_data()
{
    QTest::addColumn<bool>("box");
    QTest::newRow("a modal form") << false;
    QTest::newRow("a message box") << true;
}

// A click on the owner (here: the manager asked to activate it, as a click or
// a taskbar entry does) must not bury the modal window behind it.
void WindowManners::modalWindowsStayAboveTheirOwner()
{
    QFETCH(bool, box);
    showOwner();
    Form modal(design(QStringLiteral("Modal")));
    QStringList failures;
    auto check = [&failures](bool holds, const char* what) {
        if (!holds)
            failures << QString::fromLatin1(what);
    };
    QTimer::singleShot(0, this, [&] {
        QWidget* shown = waitForModal();
        check(shown != nullptr, "the modal window shows");
        if (shown) {
            check(transientFor(shown) == xWindow(owner->hWnd()), "transient for its owner");
            if (windowManagerRuns()) {
                requestActivation(owner->hWnd());
                QTest::qWait(300);
                check(isAbove(shown, owner->hWnd()), "above its owner after the owner was activated");
            }
        }
        if (box && shown)
            shown->close();
        else
            modal.close();
    });
    if (box)
        ShowMessageBox(QStringLiteral("本文"), QStringLiteral("Kelvo"), MB_OK);
    else
        modal.showModal(owner->hWnd());
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral(", "))));
    QVERIFY2(waitFor([this] { return focusedWindow() == xWindow(owner->hWnd()); }), "the owner has the keyboard again");
}

void WindowManners::windowsCentreWithTheirFrameOnThePrimaryMonitor_data()
{
    QTest::addColumn<bool>("titleBar");
    QTest::newRow("with a title bar") << true;
    QTest::newRow("frameless") << false;
}

void WindowManners::windowsCentreWithTheirFrameOnThePrimaryMonitor()
{
    QFETCH(bool, titleBar);
    FormDesign d = design(QStringLiteral("Centred"), QSizeF(6000, 4500));
    d.titleBar = titleBar;
    Form form(d);
    form.centreOnPrimaryMonitor();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(form.hWnd()));
    const QRect monitor = primaryMonitor();
    QVERIFY(!monitor.isEmpty());
    // Placed so at once: no later move by the manager or by us.
    const QRect first = frameOnScreen(form.hWnd());
    QTest::qWait(200);
    const QRect frame = frameOnScreen(form.hWnd());
    QCOMPARE(frame, first);
    const QPoint offCentre = frame.center() - monitor.center();
    QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QStringLiteral("frame %1,%2 %3x%4 on monitor %5,%6 %7x%8")
                                                              .arg(frame.x())
                                                              .arg(frame.y())
                                                              .arg(frame.width())
                                                              .arg(frame.height())
                                                              .arg(monitor.x())
                                                              .arg(monitor.y())
                                                              .arg(monitor.width())
                                                              .arg(monitor.height())));
}

void WindowManners::iconIsNoTaskAndItsMenuOpensAtIt()
{
    showOwner();
    owner->setWindowState(vbMinimized);
    QWidget* icon = owner->iconicWindow();
    QVERIFY(QTest::qWaitForWindowExposed(icon));
    const QStringList state = netWmState(icon);
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(state.join(' ')));
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")), qPrintable(state.join(' ')));

    const QRect at = frameOnScreen(icon);
    QTest::mouseClick(icon->windowHandle(), Qt::LeftButton, {}, static_cast<IconicWindow*>(icon)->iconRect().center());
    QMenu* menu = nullptr;
    QVERIFY(waitFor([&menu] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->windowHandle() && menu->windowHandle()->isExposed();
    }));
    const QRect popup = frameOnScreen(menu);
    // Beside the icon: its left edge, just above it (the icon sits at the bottom).
    QVERIFY2(qAbs(popup.left() - at.left()) <= 2 && qAbs(popup.bottom() + 1 - at.top()) <= 2,
             qPrintable(QStringLiteral("menu at %1,%2, icon at %3,%4")
                            .arg(popup.left())
                            .arg(popup.bottom())
                            .arg(at.left())
                            .arg(at.top())));
    menu->close();
}

void WindowManners::messageBoxIsAsWideAsItsTitle()
{
    showOwner();
    const QString title = QStringLiteral("Kelvo Ver2.3");
    int width = 0;
    int needed = 0;
    QTimer::singleShot(0, this, [&] {
        if (QWidget* box = waitForModal()) {
            QFont bold = box->font();
            bold.setBold(true);
            const QFontMetrics metrics(bold);
            // The title in a bold face, and an icon and three buttons beside it.
            needed = metrics.horizontalAdvance(title) + 4 * metrics.height();
            width = box->width();
            box->close();
        }
    });
    ShowMessageBox(QStringLiteral("OK"), title, MB_OK);
    QVERIFY(needed > 0);
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

// The text stays as the program gave it; the reason is a line of its own
// under it.
void WindowManners::messageBoxReasonStandsBelowItsText()
{
    showOwner();
    const QString text = QStringLiteral("デスクトップの表示に失敗しました。");
    const QString reason = QStringLiteral("recording desktop: refused");
    QString shownText;
    QString shownReason;
    QRect textArea;
    QRect reasonArea;
    QTimer::singleShot(0, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(waitForModal())) {
            shownText = box->text();
            shownReason = box->informativeText();
            const auto* textLabel = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            const auto* reasonLabel = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
            if (textLabel && reasonLabel && reasonLabel->isVisible()) {
                textArea = textLabel->geometry();
                reasonArea = reasonLabel->geometry();
            }
            box->close();
        }
    });
    ShowMessageBox(text, QStringLiteral("Kelvo Ver2.3"), MB_OK, reason);
    QCOMPARE(shownText, text);
    QCOMPARE(shownReason, reason);
    QVERIFY(!reasonArea.isEmpty());
    QVERIFY2(reasonArea.top() > textArea.bottom(),
             qPrintable(QStringLiteral("%1 above %2").arg(reasonArea.top()).arg(textArea.bottom())));
}

QTEST_MAIN(WindowManners)
#include "tst_windowmanners.moc"
