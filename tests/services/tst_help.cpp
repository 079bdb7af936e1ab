// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Kelvo's help: the file name it gives the help engine, and the help file
// that ships next to the executable.

#include "forms/application.h"
#include "forms/messagebox.h"
#include "services/help.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWidget>

namespace {

// Asks for help under different program paths and looks at the outcome, either a text browser
// inside the window or one recorded message box. initTestCase writes two small help files that
// serve the whole run, and cleanup restores the program path after each row. The last test turns
// to the shipped document instead and checks that its links lead somewhere.
QTextBrowser* viewerOf(const QWidget& window)
{
    return window.findChild<QTextBrowser*>(QStringLiteral("WinHelpViewer"));
}

// The title comes back as the viewer's window title, which tells which of the files was opened.
// The charset is declared because the text is UTF-8 beyond ASCII.
QByteArray helpDocument(const QByteArray& title)
{
    return "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><p>目次</p></body></html>";
}

}  // namespace

class Help : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void helpFileName_data();
    void helpFileName();
    void programPathDefaultsToTheExecutable();
    void shippedHelpOpensAtItsContents();

private:
    // A member, so the files last from initTestCase through all the tests.
    QTemporaryDir programDir_;
};

void Help::initTestCase()
{
    // The names are in capitals while the tests ask for kelvo.hlp and Wallpos.hlp, so the files
    // must be found without regard to case.
    writeBytes(programDir_.filePath(QStringLiteral("KELVO.HLP")), helpDocument("Kelvo のテスト"));
    writeBytes(programDir_.filePath(QStringLiteral("WALLPOS.HLP")), helpDocument("別の名前"));
}

void Help::cleanup()
{
    App().setPathForTesting(QString(), QString());
}

void Help::helpFileName_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("exeName");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("title");  // of the document opened; empty: reported missing
    const QString dir = programDir_.path();
    QTest::newRow("directory without '/'") << dir << "kelvo" << dir + "/kelvo.hlp"
                                           << "Kelvo のテスト";
    // The given '/' must be reused, so the expected name is the same as in the row before.
    QTest::newRow("directory ending in '/'") << dir + "/"
                                             << "kelvo" << dir + "/kelvo.hlp"
                                             << "Kelvo のテスト";
    QTest::newRow("another executable name") << dir << "Wallpos" << dir + "/Wallpos.hlp"
                                             << "別の名前";
    // The directory does hold two other help files; neither may be opened in place of the missing
    // one.
    QTest::newRow("no help of that name") << dir << "other" << dir + "/other.hlp" << QString();
    QTest::newRow("root directory, no doubled '/'") << "/"
                                                    << "kelvo"
                                                    << "/kelvo.hlp" << QString();
}

void Help::helpFileName()
{
    QFETCH(QString, dir);
    QFETCH(QString, exeName);
    QFETCH(QString, expected);
    QFETCH(QString, title);
    App().setPathForTesting(dir, exeName);
    const RecordingMessageBoxes boxes;
    // A new window for each row, so viewerOf cannot find a viewer left from an earlier one.
    QWidget window;

    ShowHelpContents(&window);
    // The name stays as put together from path and executable, even where the file opened is
    // spelled in capitals.
    QCOMPARE(App().helpFile(), expected);
    if (title.isEmpty()) {
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown.first().text, QStringLiteral("ヘルプ ファイル %1 が開けません。").arg(expected));
        // A failed attempt must not leave an empty viewer in the window.
        QVERIFY(!viewerOf(window));
    } else {
        QVERIFY(boxes.shown.isEmpty());
        QVERIFY(viewerOf(window));
        QCOMPARE(viewerOf(window)->windowTitle(), title);
    }
}

void Help::programPathDefaultsToTheExecutable()
{
    // Set to something else first; otherwise the test would pass even if null strings were
    // ignored.
    App().setPathForTesting(QStringLiteral("/elsewhere"), QStringLiteral("other"));
    App().setPathForTesting(QString(), QString());
    QCOMPARE(App().path(), QCoreApplication::applicationDirPath());
    QCOMPARE(App().exeName(), QStringLiteral("tst_help"));
}

void Help::shippedHelpOpensAtItsContents()
{
    const QString buildDir = QStringLiteral(KELVO_BUILD_DIR);
    // The build's copy must match the source byte for byte, or the checks below would be about
    // another document.
    QCOMPARE(readBytes(buildDir + "/KELVO.HLP"), readBytes(QStringLiteral(KELVO_SOURCE_DIR "/resources/KELVO.HLP")));
    App().setPathForTesting(buildDir, QStringLiteral("kelvo"));
    const RecordingMessageBoxes boxes;
    QWidget window;

    ShowHelpContents(&window);
    QVERIFY(boxes.shown.isEmpty());
    QTextBrowser* viewer = viewerOf(window);
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Kelvo ヘルプ"));
    QCOMPARE(viewer->verticalScrollBar()->value(), 0);

    // Every link of the contents (and the "back" links) leads to a section.
    QSet<QString> anchors;
    QStringList links;
    for (QTextBlock block = viewer->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            // Anchors are kept in the character format, so the text has to be walked fragment by
            // fragment.
            const QTextCharFormat format = it.fragment().charFormat();
            for (const QString& name : format.anchorNames())
                anchors.insert(name);
            // Only links within the document count: "#setup" is kept as "setup", to match an
            // anchor's name.
            if (format.anchorHref().startsWith(QLatin1Char('#')))
                links.append(format.anchorHref().mid(1));
        }
    }
    // Without this a document that lost its links would pass, as the loop below would have nothing
    // to check.
    QVERIFY(links.size() > 10);
    for (const QString& link : links)
        QVERIFY2(anchors.contains(link), qPrintable(link));
}

QTEST_MAIN(Help)
#include "tst_help.moc"
