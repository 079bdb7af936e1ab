// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The help engine: one viewer per owner and help file, opened at the
// contents, closed on request and with its owner; files it cannot read are
// reported in its own box.

#include "support/testsupport.h"
#include "windowing/messagebox.h"
#include "windowing/winhelp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>

#include <memory>

namespace {

// A help document long enough to scroll, with a link from its top to its end.
QByteArray helpDocument(const QByteArray& title)
{
    // The titles and paragraphs are UTF-8 bytes, so the document has to declare that charset.
    QByteArray html = "<html><head><meta charset=\"utf-8\">";
    // A null title leaves the element out, while an empty one still writes "<title></title>".
    // windowTitle_data() uses both cases.
    if (!title.isNull())
        html += "<title>" + title + "</title>";
    html += "</head><body><p><a href=\"#end\">最後へ</a></p>";
    // These paragraphs give the scroll bar a range and put the link's target far below the top.
    // The tests that expect a position above 0 depend on this.
    for (int i = 0; i < 200; ++i)
        html += "<p>段落 " + QByteArray::number(i) + "</p>";
    return html + "<h2><a name=\"end\"></a>おわり</h2></body></html>";
}

// Finds viewers by object name among the owner's children. A closed viewer is still listed until
// its deferred deletion has run, so counts after HELP_QUIT need runDeferredDeletes() first.
QList<QTextBrowser*> viewersOf(const QWidget& owner)
{
    return owner.findChildren<QTextBrowser*>(QStringLiteral("WinHelpViewer"));
}

// Runs the deletions that closing a window leaves for the event loop.
void runDeferredDeletes()
{
    // The null receiver covers all objects. The deletions are sent explicitly because the tests
    // make their calls in a row, without going back to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class WinHelpTest : public QObject {
    Q_OBJECT

private slots:
    void contentsOpensOneOwnedViewerAtTheTop();
    void secondRequestReloadsTheSameViewer();
    void windowTitle_data();
    void windowTitle();
    void linksLeadToTheirSection();
    void fileNameMatchedWithoutCase_data();
    void fileNameMatchedWithoutCase();
    void unreadableFileIsReported_data();
    void unreadableFileIsReported();
    void viewerPerOwnerAndFile();
    void quitClosesTheViewer();
    void quitWithNothingOpen();
    void unownedViewerQuits();
    void ownerTakesItsViewerAlong();
    void otherCommandsAreRefused();

private:
    // One directory serves the whole run, so the tests use different file names to keep out of
    // each other's way.
    QTemporaryDir dir_;
    // Calling it again with the same name replaces the document at the same path, which is how a
    // test changes a help file under an open viewer.
    [[nodiscard]] QString writeHelp(const QString& name, const QByteArray& title = "テストのヘルプ")
    {
        const QString path = dir_.filePath(name);
        writeBytes(path, helpDocument(title));
        return path;
    }
};

void WinHelpTest::contentsOpensOneOwnedViewerAtTheTop()
{
    // Set up before the call, so that a box shown during it would be recorded.
    const RecordingMessageBoxes boxes;
    QWidget owner;
    QCOMPARE(WinHelp(&owner, writeHelp(QStringLiteral("top.hlp")), HELP_CONTENTS, 0), 1);
    const QList<QTextBrowser*> viewers = viewersOf(owner);
    QCOMPARE(viewers.size(), 1);
    QTextBrowser* viewer = viewers.first();
    QCOMPARE(viewer->parent(), &owner);
    // The viewer is a child of the owner and yet a window of its own: the first gives it the
    // owner's lifetime, the second keeps it out of the owner's layout.
    QVERIFY(viewer->isWindow());
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("テストのヘルプ"));
    QVERIFY(viewer->toPlainText().startsWith(QStringLiteral("最後へ")));
    QCOMPARE(viewer->verticalScrollBar()->value(), 0);
    QVERIFY(boxes.shown.isEmpty());
}

void WinHelpTest::secondRequestReloadsTheSameViewer()
{
    QWidget owner;
    const QString path = writeHelp(QStringLiteral("again.hlp"), "初め");
    QCOMPARE(WinHelp(&owner, path, HELP_CONTENTS, 0), 1);
    QTextBrowser* viewer = viewersOf(owner).first();
    QScrollBar* bar = viewer->verticalScrollBar();
    // Without a range to scroll, the final check for position 0 would prove nothing.
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    // The viewer is now scrolled to the end, hidden and out of date, so the second request has to
    // show it, reload it and return it to the top.
    viewer->hide();
    (void)writeHelp(QStringLiteral("again.hlp"), "書き直し");

    QCOMPARE(WinHelp(&owner, path, HELP_CONTENTS, 0), 1);
    // Compares the pointer itself, so a new viewer in place of the old one would fail as well as a
    // second one beside it.
    QCOMPARE(viewersOf(owner), QList<QTextBrowser*>{viewer});
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("書き直し"));
    QCOMPARE(bar->value(), 0);
}

void WinHelpTest::windowTitle_data()
{
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("document title") << QByteArray("Kelvo ヘルプ") << QStringLiteral("Kelvo ヘルプ");
    // QByteArray() is null and QByteArray("") is not, so this row has no title element and the
    // next an empty one. Both fall back to the file name without its directory.
    QTest::newRow("no title: file name") << QByteArray() << QStringLiteral("title.hlp");
    QTest::newRow("empty title: file name") << QByteArray("") << QStringLiteral("title.hlp");
}

void WinHelpTest::windowTitle()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, expected);
    QWidget owner;
    QCOMPARE(WinHelp(&owner, writeHelp(QStringLiteral("title.hlp"), title), HELP_CONTENTS, 0), 1);
    QCOMPARE(viewersOf(owner).first()->windowTitle(), expected);
}

void WinHelpTest::linksLeadToTheirSection()
{
    QWidget owner;
    const QString path = writeHelp(QStringLiteral("links.hlp"));
    QCOMPARE(WinHelp(&owner, path, HELP_CONTENTS, 0), 1);
    QTextBrowser* viewer = viewersOf(owner).first();
    // Tab picks the first link, Return follows it, as a reader does without a mouse.
    QTest::keyClick(viewer, Qt::Key_Tab);
    // The target lies below the 200 paragraphs, so following the link must move the scroll bar off
    // 0.
    QTest::keyClick(viewer, Qt::Key_Return);
    QVERIFY(viewer->verticalScrollBar()->value() > 0);
    // A jump within the document leaves its title on the window.
    QCOMPARE(viewer->windowTitle(), QStringLiteral("テストのヘルプ"));
    // Asked again, the viewer is back at the contents.
    QCOMPARE(WinHelp(&owner, path, HELP_CONTENTS, 0), 1);
    QCOMPARE(viewer->verticalScrollBar()->value(), 0);
}

void WinHelpTest::fileNameMatchedWithoutCase_data()
{
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<QString>("requested");
    QTest::newRow("upper case on disk") << "KELVO.HLP"
                                        << "kelvo.hlp";
    QTest::newRow("lower case on disk") << "kelvo.hlp"
                                        << "KELVO.HLP";
    QTest::newRow("mixed case") << "Kelvo.Hlp"
                                << "kelvo.HLP";
}

void WinHelpTest::fileNameMatchedWithoutCase()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, requested);
    // A fresh directory for each row. In a shared one, the KELVO.HLP of the first row would be an
    // exact match for the request of the second, and the case matching would go untested.
    const QTemporaryDir programDir;
    writeBytes(programDir.filePath(onDisk), helpDocument("見つかった"));
    const RecordingMessageBoxes boxes;
    QWidget owner;
    QCOMPARE(WinHelp(&owner, programDir.filePath(requested), HELP_CONTENTS, 0), 1);
    QVERIFY(boxes.shown.isEmpty());
    QCOMPARE(viewersOf(owner).size(), 1);
    QCOMPARE(viewersOf(owner).first()->windowTitle(), QStringLiteral("見つかった"));
}

void WinHelpTest::unreadableFileIsReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("no such file") << "missing";
    QTest::newRow("no such directory") << "no directory";
    QTest::newRow("a directory of that name") << "directory";
    QTest::newRow("no read permission") << "unreadable";
}

void WinHelpTest::unreadableFileIsReported()
{
    QFETCH(QString, kind);
    const QTemporaryDir programDir;
    // Open to every user, so that only the file itself is out of reach.
    QVERIFY(QFile::setPermissions(programDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                         QFileDevice::ExeOther));
    QString path = programDir.filePath(QStringLiteral("kelvo.hlp"));
    // The "gone" directory is not created, so the path already fails before its last part.
    if (kind == QLatin1String("no directory"))
        path = programDir.filePath(QStringLiteral("gone/kelvo.hlp"));
    // The name exists here but belongs to a directory, so finding it is not enough to open it.
    if (kind == QLatin1String("directory"))
        QVERIFY(QDir().mkdir(path));
    if (kind == QLatin1String("unreadable")) {
        writeBytes(path, helpDocument("読めない"));
        // The owner may write but not read: the file is found and then fails on opening.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    // Declared after the files are in place and destroyed before programDir, so neither the
    // preparation nor the removal of the directory happens while it is in force.
    const UnprivilegedFileAccess asUser;
    const RecordingMessageBoxes boxes;
    QWidget owner;

    QCOMPARE(WinHelp(&owner, path, HELP_CONTENTS, 0), 0);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().title, QStringLiteral("ヘルプ"));
    // The message names the path as it was requested.
    QCOMPARE(boxes.shown.first().text, QStringLiteral("ヘルプ ファイル %1 が開けません。").arg(path));
    QCOMPARE(boxes.shown.first().style, MB_ICONSTOP);
    // A failed request leaves no empty viewer behind.
    QVERIFY(viewersOf(owner).isEmpty());
}

void WinHelpTest::viewerPerOwnerAndFile()
{
    QWidget first;
    QWidget second;
    const QString one = writeHelp(QStringLiteral("one.hlp"), "一");
    const QString two = writeHelp(QStringLiteral("two.hlp"), "二");
    QCOMPARE(WinHelp(&first, one, HELP_CONTENTS, 0), 1);
    QCOMPARE(WinHelp(&first, two, HELP_CONTENTS, 0), 1);
    // The same file under another owner gets a viewer of its own, so there are now three: two for
    // first and one for second.
    QCOMPARE(WinHelp(&second, one, HELP_CONTENTS, 0), 1);
    QCOMPARE(viewersOf(first).size(), 2);
    QCOMPARE(viewersOf(second).size(), 1);

    QCOMPARE(WinHelp(&first, one, HELP_QUIT, 0), 1);
    // Until this runs, the closed viewer would still be counted among the children of first.
    runDeferredDeletes();
    QCOMPARE(viewersOf(first).size(), 1);
    QCOMPARE(viewersOf(first).first()->windowTitle(), QStringLiteral("二"));
    // Quitting matched owner and file together, so the viewer of the same file under second stays
    // open.
    QCOMPARE(viewersOf(second).size(), 1);
}

void WinHelpTest::quitClosesTheViewer()
{
    QWidget owner;
    const QString path = writeHelp(QStringLiteral("quit.hlp"));
    QCOMPARE(WinHelp(&owner, path, HELP_CONTENTS, 0), 1);
    // Becomes null when the viewer is deleted, so the test can tell closed from gone.
    const QPointer<QTextBrowser> viewer = viewersOf(owner).first();
    // The name in another case still names the same file.
    QCOMPARE(WinHelp(&owner, dir_.filePath(QStringLiteral("QUIT.HLP")), HELP_QUIT, 0), 1);
    QVERIFY(!viewer->isVisible());
    // A request before the closed viewer is gone gets a viewer of its own.
    QCOMPARE(WinHelp(&owner, path, HELP_CONTENTS, 0), 1);
    runDeferredDeletes();
    QVERIFY(viewer.isNull());
    QCOMPARE(viewersOf(owner).size(), 1);
    QVERIFY(viewersOf(owner).first()->isVisible());
}

void WinHelpTest::quitWithNothingOpen()
{
    const RecordingMessageBoxes boxes;
    QWidget owner;
    // This file was not written, yet quitting succeeds without a box, whereas HELP_CONTENTS
    // reports a missing file and returns 0.
    QCOMPARE(WinHelp(&owner, dir_.filePath(QStringLiteral("never.hlp")), HELP_QUIT, 0), 1);
    // A null owner and an empty file name are accepted for quitting too.
    QCOMPARE(WinHelp(nullptr, QString(), HELP_QUIT, 0), 1);
    QVERIFY(boxes.shown.isEmpty());
}

void WinHelpTest::unownedViewerQuits()
{
    const QString path = writeHelp(QStringLiteral("unowned.hlp"));
    QCOMPARE(WinHelp(nullptr, path, HELP_CONTENTS, 0), 1);
    QTextBrowser* found = nullptr;
    // Without an owner there is no parent to search, so the viewer is picked from the top-level
    // widgets. Asking for a visible one passes over viewers that are closed but not yet deleted.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("WinHelpViewer") && !window->parent() && window->isVisible())
            found = qobject_cast<QTextBrowser*>(window);
    }
    QVERIFY(found);
    const QPointer<QTextBrowser> viewer = found;
    QCOMPARE(WinHelp(nullptr, path, HELP_QUIT, 0), 1);
    runDeferredDeletes();
    QVERIFY(viewer.isNull());
}

void WinHelpTest::ownerTakesItsViewerAlong()
{
    auto owner = std::make_unique<QWidget>();
    QCOMPARE(WinHelp(owner.get(), writeHelp(QStringLiteral("owned.hlp")), HELP_CONTENTS, 0), 1);
    const QPointer<QTextBrowser> viewer = viewersOf(*owner).first();
    // Deleting a widget deletes its children at once, so no deferred deletions have to be run
    // before the check.
    owner.reset();
    QVERIFY(viewer.isNull());
}

void WinHelpTest::otherCommandsAreRefused()
{
    const RecordingMessageBoxes boxes;
    QWidget owner;
    // The file exists and is readable, so the 0 returned below is due to the command alone. Such a
    // refusal is silent: no viewer and no box.
    const QString path = writeHelp(QStringLiteral("other.hlp"));
    QCOMPARE(WinHelp(&owner, path, 0, 0), 0);
    QCOMPARE(WinHelp(&owner, path, 0x101, 0), 0);
    QVERIFY(viewersOf(owner).isEmpty());
    QVERIFY(boxes.shown.isEmpty());
}

// Supplies main() with a QApplication. The moc output is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(WinHelpTest)
#include "tst_winhelp.moc"
