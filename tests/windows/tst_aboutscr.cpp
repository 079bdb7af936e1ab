// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The About window: the system information on activation, the title panel,
// the credits opened by a right click and their scrolling, and the modal show.

#include "windows/aboutscr.h"

#include "forms/application.h"
#include "forms/messagebox.h"
#include "forms/screen.h"
#include "platform/systeminfo.h"
#include "support/testsupport.h"
#include "support/windowmanager.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Runs `check` on the About window once showAboutScr has shown it, then
// closes it with its button the way the user would.
void whileShown(const std::function<void(QWidget* window)>& check)
{
    QTimer::singleShot(0, qApp, [check] {
        QWidget* window = QApplication::activeModalWidget();
        if (window && window->objectName() == QLatin1String("ABOUTSCR"))
            check(window);
        if (window)
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    });
}

}  // namespace

class AboutScrTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void systemInformation_data();
    void systemInformation();
    void titlePanelShowsTheTitleBarScheme();
    void creditButtons_data();
    void creditButtons();
    void creditsScrollAndWrap();
    void clickingTheCreditsRestartsThem();
    void draggingTheTitlePanelMovesTheWindow_data();
    void draggingTheTitlePanelMovesTheWindow();
    void okClosesAndEveryOpeningStartsFromTheDesign();
    void enterOnTheFocusedOkCloses();

private:
    std::unique_ptr<TemporaryWindowsDir> windows_;
    std::unique_ptr<RecordingMessageBoxes> boxes_;
};

void AboutScrTest::init()
{
    windows_ = std::make_unique<TemporaryWindowsDir>();
    boxes_ = std::make_unique<RecordingMessageBoxes>();
    App().setTitle(QStringLiteral("Kelvo Ver2.3"));
}

void AboutScrTest::cleanup()
{
    boxes_.reset();
    windows_.reset();
}

void AboutScrTest::systemInformation_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<quint64>("freeBytes");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("memory");
    QTest::addColumn<QString>("coprocessor");
    const QString enhanced = QStringLiteral("エンハンスト モード");
    const QString standard = QStringLiteral("スタンダード モード");
    QTest::newRow("enhanced with a coprocessor")
        << (WF_ENHANCED | WF_80x87) << quint64(8 * 1024 * 1024) << enhanced << "8192 KB" << QStringLiteral("あり");
    QTest::newRow("standard without one")
        << quint32(0) << quint64(640 * 1024) << standard << "640 KB" << QStringLiteral("なし");
    QTest::newRow("only the coprocessor flag")
        << WF_80x87 << quint64(1024) << standard << "1 KB" << QStringLiteral("あり");
    QTest::newRow("remainder below 1024 dropped")
        << WF_ENHANCED << quint64(2047) << enhanced << "1 KB" << QStringLiteral("なし");
    QTest::newRow("less than a kilobyte")
        << WF_ENHANCED << quint64(1023) << enhanced << "0 KB" << QStringLiteral("なし");
    QTest::newRow("more than 4 GB free") << (WF_ENHANCED | WF_80x87) << ((quint64(6) << 30) + 1023) << enhanced
                                         << "6291456 KB" << QStringLiteral("あり");
}

// Activation reads the values anew each time, so the second one shows.
void AboutScrTest::systemInformation()
{
    QFETCH(quint32, flags);
    QFETCH(quint64, freeBytes);
    QFETCH(QString, mode);
    QFETCH(QString, memory);
    QFETCH(QString, coprocessor);
    AboutScr about;
    {
        const ScopedSystemInfo earlier({WF_ENHANCED | WF_80x87, 1 << 20});
        emit about.AboutScrForm.activate();
    }
    const ScopedSystemInfo values({flags, freeBytes});
    emit about.AboutScrForm.activate();
    QCOMPARE(about.InfoBox.caption(),
             mode + CrLf + QStringLiteral("使用可能メモリ:") + CrLf + QStringLiteral("数値演算プロセッサ:"));
    QCOMPARE(about.ValueBox.caption(), CrLf + memory + CrLf + coprocessor);
}

void AboutScrTest::titlePanelShowsTheTitleBarScheme()
{
    writeBytes(windows_->filePath(QStringLiteral("WIN.INI")),
               "[colors]\r\nActiveTitle=128 0 64\r\nTitleText=0 255 0\r\n");
    AboutScr about;
    QCOMPARE(about.NamePanel.backColor(), RGB(128, 0, 64));
    QCOMPARE(about.NamePanel.foreColor(), RGB(0, 255, 0));
    QCOMPARE(about.NamePanel.backStyle(), vbOpaque);
    QCOMPARE(about.NamePanel.caption(), QStringLiteral("Kelvo Ver2.3"));
    QCOMPARE(about.NamePanel.height(), about.AboutScrForm.textHeight(QStringLiteral("漢")));
    QVERIFY(about.NamePanel.height() > 0);
    // Centred on the screen.
    QCOMPARE(about.AboutScrForm.left(), (TheScreen().width() - 4215) / 2);
    QCOMPARE(about.AboutScrForm.top(), (TheScreen().height() - 2655) / 2);
}

void AboutScrTest::creditButtons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("opens");
    QTest::newRow("left") << int(Qt::LeftButton) << false;
    QTest::newRow("middle") << int(Qt::MiddleButton) << false;
    QTest::newRow("right") << int(Qt::RightButton) << true;
}

void AboutScrTest::creditButtons()
{
    QFETCH(int, button);
    QFETCH(bool, opens);
    AboutScr about;
    about.AboutScrForm.show();
    QVERIFY(QTest::qWaitForWindowExposed(about.AboutScrForm.hWnd()));
    QTest::mousePress(about.Label3.widget(), Qt::MouseButton(button), {}, QPoint(5, 2));
    QTest::mouseRelease(about.Label3.widget(), Qt::MouseButton(button), {}, QPoint(5, 2));
    QCOMPARE(about.Picture1.isVisible(), opens);
    QCOMPARE(about.Timer1.isEnabled(), opens);
    QCOMPARE(about.InfoBox.isVisible(), !opens);
    if (opens) {
        QVERIFY(boxes_->shown.isEmpty());
        return;
    }
    QCOMPARE(boxes_->shown.size(), 1);
    QCOMPARE(boxes_->shown[0].text, QStringLiteral("そのボタンじゃないよ\n違うボタンを押してね"));
    QCOMPARE(boxes_->shown[0].style, MB_OK);
}

void AboutScrTest::creditsScrollAndWrap()
{
    AboutScr about;
    about.Label3_MouseDown(vbRightButton, 0, 0, 0);
    const double pixel = formTwipsPerPixel();
    const double viewport = about.Picture2.scaleHeight();
    QCOMPARE(about.Picture3.top(), viewport);
    QCOMPARE(about.Picture3.height(), 25 * about.Picture3.textHeight(QStringLiteral("A")));
    QVERIFY(about.Timer1.isEnabled());
    QCOMPARE(about.Timer1.interval(), 30);
    for (int tick = 0; tick < 10; ++tick)
        emit about.Timer1.timer();
    QCOMPARE(about.Picture3.top(), viewport - 10 * pixel);
    // It rises until wholly out at the top, then starts again just below.
    int ticks = 10;
    while (about.Picture3.top() + about.Picture3.height() >= 0 && ticks < 100000) {
        emit about.Timer1.timer();
        ++ticks;
    }
    const double bottom = about.Picture3.top() + about.Picture3.height();
    QVERIFY2(bottom < 0 && bottom + pixel >= 0, qPrintable(QString::number(bottom)));
    emit about.Timer1.timer();
    QCOMPARE(about.Picture3.top(), viewport);
    emit about.Timer1.timer();
    QCOMPARE(about.Picture3.top(), viewport - pixel);
}

void AboutScrTest::clickingTheCreditsRestartsThem()
{
    AboutScr about;
    about.AboutScrForm.show();
    QVERIFY(QTest::qWaitForWindowExposed(about.AboutScrForm.hWnd()));
    about.Label3_MouseDown(vbRightButton, 0, 0, 0);
    const QImage printed = about.Picture3.printed();
    for (int tick = 0; tick < 40; ++tick)
        emit about.Timer1.timer();
    QVERIFY(about.Picture3.top() < about.Picture2.scaleHeight());
    QTest::mouseClick(about.Picture1.widget(), Qt::LeftButton, {}, QPoint(5, 5));  // on the artwork
    QCOMPARE(about.Picture3.top(), about.Picture2.scaleHeight());
    QCOMPARE(about.Picture3.currentY(), 23 * about.Picture3.textHeight(QStringLiteral("A")));
    QCOMPARE(about.Picture3.printed(), printed);  // printed once over, not twice
    QVERIFY(about.Timer1.isEnabled());
}

void AboutScrTest::draggingTheTitlePanelMovesTheWindow_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("moved");
    QTest::newRow("left") << int(Qt::LeftButton) << QPoint(40, 25);
    QTest::newRow("right") << int(Qt::RightButton) << QPoint(0, 0);
}

// The user's own pointer: under a window manager the panel hands the drag to
// the manager's move, which follows the real pointer alone; without one the
// window follows the pointer itself.
void AboutScrTest::draggingTheTitlePanelMovesTheWindow()
{
    QFETCH(int, button);
    QFETCH(QPoint, moved);
    AboutScr about;
    QWidget* window = about.AboutScrForm.hWnd();
    about.AboutScrForm.show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Where the manager has framed and placed it, as the server has it.
    QRect before;
    QVERIFY(waitFor([&] {
        const QRect first = frameOnScreen(window);
        QTest::qWait(50);
        before = frameOnScreen(window);
        return !before.isEmpty() && before == first;
    }));
    const QPoint client = before.marginsRemoved(frameExtents(window)).topLeft();
    const QPoint from = client + about.NamePanel.widget()->mapTo(window, QPoint(20, 3));
    const QPoint to = from + QPoint(40, 25);
    QVERIFY(realPress(from, Qt::MouseButton(button)));
    // The manager takes the pointer once it has heard of the move: until
    // then the pointer goes on moving, as a hand would.
    for (int i = 0; i < 40 && frameOnScreen(window) != before.translated(moved); ++i) {
        if (!realMove(to - QPoint(1, 0)) || !realMove(to))
            break;
    }
    QVERIFY(realRelease(Qt::MouseButton(button)));
    QVERIFY2(waitFor([&] { return frameOnScreen(window) == before.translated(moved); }),
             qPrintable(QStringLiteral("from %1,%2 to %3,%4")
                            .arg(before.x())
                            .arg(before.y())
                            .arg(frameOnScreen(window).x())
                            .arg(frameOnScreen(window).y())));
}

void AboutScrTest::okClosesAndEveryOpeningStartsFromTheDesign()
{
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    bool opened = false;
    whileShown([&opened](QWidget* window) {
        QTest::mousePress(window->findChild<QWidget*>(QStringLiteral("Label3")), Qt::RightButton, {}, QPoint(5, 2));
        opened = window->findChild<QWidget*>(QStringLiteral("Picture1"))->isVisible();
    });
    showAboutScr(&owner);
    QVERIFY(opened);
    bool hidden = false;
    whileShown([&hidden](QWidget* window) {
        hidden = !window->findChild<QWidget*>(QStringLiteral("Picture1"))->isVisible() &&
                 window->findChild<QWidget*>(QStringLiteral("InfoBox"))->isVisible();
    });
    showAboutScr(&owner);
    QVERIFY(hidden);
}

void AboutScrTest::enterOnTheFocusedOkCloses()
{
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    bool focused = false;
    bool closed = false;
    QTimer::singleShot(0, qApp, [&focused, &closed] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            return;
        auto* ok = window->findChild<QPushButton*>(QStringLiteral("Command1"));
        ok->setFocus();
        focused = QTest::qWaitFor([ok] { return ok->hasFocus(); });
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        closed = !window->isVisible();
        if (!closed)
            QTest::mouseClick(ok, Qt::LeftButton);
    });
    showAboutScr(&owner);
    QVERIFY(focused);
    QVERIFY(closed);
}

QTEST_MAIN(AboutScrTest)
#include "tst_aboutscr.moc"
