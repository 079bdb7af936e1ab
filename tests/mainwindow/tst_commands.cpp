// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the menus and the system menu: every route to an option
// gives the same state with all its marks in step, the program's system-menu
// items as appended, and the window's own system commands still acting.

#include "forms/application.h"
#include "mainwindow/mainwindow.h"
#include "windowfixture.h"
#include "windowing/systemmenu.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

// The three marks of "Win.ini"に反映, and the option itself, as one word each.
QString updateWinIniMarks(const MainWindow& w)
{
    const auto mark = [](bool on) { return on ? QLatin1Char('1') : QLatin1Char('0'); };
    const auto item = systemMenuItem(w.hSysMenu, 101);
    return QString(mark(w.UpdateWinIni == 1)) + mark(w.mnuEditItem(4).isChecked()) +
           mark(w.mnuIconItem(0).isChecked()) + mark(item && item->checked);
}

void toggleUpdateWinIni(MainWindow& w, const QString& route)
{
    if (route == QLatin1String("Options menu"))
        w.mnuEditItem(4).click();
    else if (route == QLatin1String("Icon options"))
        w.mnuIconItem(0).click();
    else
        QVERIFY(chooseSystemMenuItem(w.KELVOIN.hWnd(), 101));
}

// Closes the next modal window other than `keep` once its loop runs, and
// keeps its name. It asks for the modal window, not the active one, and asks
// again until there is one: a window manager under load activates a new
// window late, and a modal window left open would hold the suite for good.
class ModalWindowCloser {
public:
    explicit ModalWindowCloser(QWidget* keep)
    {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this, keep] {
            QWidget* window = QApplication::activeModalWidget();
            if (!window || window == keep)
                return;
            poll_.stop();
            closed = window->objectName();
            window->close();
        });
        poll_.start(50);
    }
    QString closed;

private:
    QTimer poll_;
};

}  // namespace

class Commands : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }
    void appendedItems();
    void updateWinIniRoutes_data();
    void updateWinIniRoutes();
    void iconOptionRoutes_data();
    void iconOptionRoutes();
    void helpAndAboutFromTheSystemMenu();
    void standardCommandsStillAct();
    void updateWinIniIsOnAgainAfterARestart();
};

void Commands::appendedItems()
{
    writeBytes(windows->filePath(QStringLiteral("Dorun.ini")), "[Kelvo]\r\nLOADFILE=0\r\nDROPCENTER=1\r\n");
    load(0, 0);
    const QList<SystemMenuItem> items = systemMenuItems(w->hSysMenu);
    QVERIFY(items.size() >= 7);
    QStringList appended;
    for (qsizetype i = items.size() - 7; i < items.size(); ++i) {
        const SystemMenuItem& item = items.at(i);
        appended << (item.separator ? QStringLiteral("-")
                                    : QStringLiteral("%1 %2%3").arg(item.id).arg(item.text, item.checked ? " ✓" : ""));
    }
    QCOMPARE(appended,
             (QStringList{"-", "101 Windowsに反映する ✓", "102 ｱｲｺﾝ時ﾌｧｲﾙをﾌｫｰﾑに読み込まない",
                          "103 ｱｲｺﾝ時壁紙を中心に設定する ✓", "-", "111 ヘルプを開く", "112 バージョン情報"}));
}

void Commands::updateWinIniRoutes_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("marks");  // the option, Options menu, Icon options, system menu
    for (const char* route : {"Options menu", "Icon options", "system menu"}) {
        QTest::addRow("%s, once", route) << route << 1 << "0000";
        QTest::addRow("%s, twice", route) << route << 2 << "1111";
    }
}

void Commands::updateWinIniRoutes()
{
    QFETCH(QString, route);
    QFETCH(int, times);
    QFETCH(QString, marks);
    load(0, 0);
    QCOMPARE(updateWinIniMarks(*w), QStringLiteral("1111"));
    for (int i = 0; i < times; ++i)
        toggleUpdateWinIni(*w, route);
    QCOMPARE(updateWinIniMarks(*w), marks);
    QCOMPARE(systemMenuItem(w->hSysMenu, 101)->text, QStringLiteral("Windowsに反映する"));
}

void Commands::iconOptionRoutes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("fromSystemMenu");
    QTest::addColumn<bool>("minimized");
    for (const int index : {1, 2}) {
        QTest::addRow("option %d from the Icon options menu", index) << index << false << false;
        QTest::addRow("option %d from the system menu", index) << index << true << false;
        QTest::addRow("option %d from the icon's system menu", index) << index << true << true;
    }
}

// Either route flips the option's mark and its system-menu copy together;
// from the icon, the menu bar shows the change once the window is restored.
void Commands::iconOptionRoutes()
{
    QFETCH(int, index);
    QFETCH(bool, fromSystemMenu);
    QFETCH(bool, minimized);
    load(0, 0);
    const int id = 101 + index;
    const QString text = systemMenuItem(w->hSysMenu, id)->text;
    if (minimized)
        w->KELVOIN.setWindowState(vbMinimized);
    for (const bool expected : {false, true}) {
        if (fromSystemMenu)
            QVERIFY(chooseSystemMenuItem(w->KELVOIN.hWnd(), id));
        else
            w->mnuIconItem(index).click();
        QCOMPARE(w->mnuIconItem(index).isChecked(), expected);
        QCOMPARE(systemMenuItem(w->hSysMenu, id)->checked, expected);
        QCOMPARE(systemMenuItem(w->hSysMenu, id)->text, text);
    }
    QCOMPARE(w->mnuIconItem(3 - index).isChecked(), true);
    QCOMPARE(updateWinIniMarks(*w), QStringLiteral("1111"));
    w->KELVOIN.setWindowState(vbNormal);
    QVERIFY(w->mnuIconItem(index).action()->isChecked());
}

void Commands::helpAndAboutFromTheSystemMenu()
{
    load(0, 0);
    const QString path = App().path();
    const QString exeName = App().exeName();
    App().setPathForTesting(windows->path(), QStringLiteral("kelvo"));
    QVERIFY(chooseSystemMenuItem(w->KELVOIN.hWnd(), 111));
    App().setPathForTesting(path, exeName);
    QCOMPARE(boxes->shown.size(), 1);  // no help file here: the help engine says so
    QVERIFY(boxes->shown.at(0).text.contains(windows->filePath(QStringLiteral("kelvo.hlp"))));

    const ModalWindowCloser closer(w->KELVOIN.hWnd());
    QVERIFY(chooseSystemMenuItem(w->KELVOIN.hWnd(), 112));
    QCOMPARE(closer.closed, QStringLiteral("ABOUTSCR"));
}

// Minimize, restore and close are the window's own commands; the program's
// hook sees them and leaves them be.
void Commands::standardCommandsStillAct()
{
    load(0, 0);
    QWidget* window = w->KELVOIN.hWnd();
    QVERIFY(chooseSystemMenuItem(window, SC_MINIMIZE));
    QCOMPARE(w->KELVOIN.windowState(), vbMinimized);
    QVERIFY(!systemMenuItem(w->hSysMenu, SC_MINIMIZE)->enabled);
    QVERIFY(chooseSystemMenuItem(window, SC_RESTORE));
    QCOMPARE(w->KELVOIN.windowState(), vbNormal);
    QCOMPARE(updateWinIniMarks(*w), QStringLiteral("1111"));
    QVERIFY(chooseSystemMenuItem(window, SC_CLOSE));
    QVERIFY(w->KELVOIN.isUnloaded());
    QVERIFY(readBytes(windows->filePath(QStringLiteral("Dorun.ini"))).contains("WININI=1"));
}

void Commands::updateWinIniIsOnAgainAfterARestart()
{
    load(0, 0);
    w->mnuEditItem(4).click();
    w->KELVOIN.close();
    QVERIFY(readBytes(windows->filePath(QStringLiteral("Dorun.ini"))).contains("WININI=0"));
    load(0, 0);
    QCOMPARE(updateWinIniMarks(*w), QStringLiteral("1111"));
}

QTEST_MAIN(Commands)
#include "tst_commands.moc"
