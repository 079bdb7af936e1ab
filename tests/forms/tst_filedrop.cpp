// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Files dropped from a file manager onto a form, onto a control on it and
// onto the form's icon: what is taken, what is refused, and the control drag
// of the form going on as before.

#include "forms/filedrop.h"
#include "forms/form.h"
#include "forms/picturebox.h"
#include "support/testsupport.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// Gives the tests one ordinary control to drop on, Box, and the file drop target, which gets a
// name but no rectangle because nothing is ever dropped on it directly.
FormDesign dropDesign()
{
    FormDesign d;
    d.name = QStringLiteral("DropForm");
    d.caption = QStringLiteral("Drops");
    d.outerTwips = QSizeF(6000, 4500);
    d.controls = {controlDesign(ControlKind::PictureBox, QStringLiteral("Box"), QRectF(150, 150, 3000, 2400)),
                  controlDesign(ControlKind::FileDropTarget, QStringLiteral("DragDrop1"))};
    return d;
}

// The defaults describe a refusal, so a drag that nobody takes compares equal to an untouched
// outcome.
struct DragOutcome {
    bool enterAccepted = false;
    bool moveAccepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// A file manager's drag over `widget`, from entering to the drop.
DragOutcome dragOnto(QWidget* widget, const QMimeData& data, Qt::DropActions actions)
{
    // The centre in the widget's own coordinates serves for enter, move and drop alike.
    const QPoint at(widget->width() / 2, widget->height() / 2);
    DragOutcome outcome;
    // Qt creates drag events in the ignored state, so isAccepted() turns true only if a handler
    // took the event. Move and drop are sent even after a refused enter, which lets a caller check
    // the refusal at each stage.
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &enter);
    outcome.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &move);
    outcome.moveAccepted = move.isAccepted();
    QDropEvent drop(at, actions, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &drop);
    // An ignored drop can still carry a proposed action such as a copy, so the action counts only
    // when the event was accepted.
    outcome.action = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    return outcome;
}

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each of its data rows, so no row
// sees a form that an earlier one used. The _data slot supplies the rows for the test of the same
// name.
class FileDrops : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dropsTakeTheFirstLocalFile_data();
    void dropsTakeTheFirstLocalFile();
    void controlDragIsNoFileDrop();

private:
    std::unique_ptr<TemporaryWindowsDir> windows;
    std::unique_ptr<Form> form;
};

void FileDrops::init()
{
    // The directory exists before the form is built, and cleanup() takes them down in the reverse
    // order, so the form never outlives it.
    windows = std::make_unique<TemporaryWindowsDir>();
    form = std::make_unique<Form>(dropDesign());
    form->move(0, 0);
    form->show();
    // The control drag test needs the native window, since windowHandle() is null until one has
    // been created. If this check fails, Qt Test skips the test body but still calls cleanup().
    QVERIFY(QTest::qWaitForWindowExposed(form->hWnd()));
}

void FileDrops::cleanup()
{
    form.reset();
    windows.reset();
}

void FileDrops::dropsTakeTheFirstLocalFile_data()
{
    QTest::addColumn<QByteArray>("uriList");  // text/uri-list as a file manager sends it; empty for none
    QTest::addColumn<int>("actions");
    QTest::addColumn<QString>("path");  // empty: refused
    const int copy = Qt::CopyAction;
    QTest::newRow("one file") << QByteArray("file:///home/ann/sea.bmp\r\n") << copy << "/home/ann/sea.bmp";
    QTest::newRow("several files: the first")
        << QByteArray("file:///home/ann/a.bmp\r\nfile:///home/ann/b.bmp\r\n") << copy << "/home/ann/a.bmp";
    // Entries that are not local files are passed over rather than ending the search, so the
    // second line wins here.
    QTest::newRow("a web address, then a file")
        << QByteArray("https://example.org/a.bmp\r\nfile:///home/ann/b.bmp\r\n") << copy << "/home/ann/b.bmp";
    QTest::newRow("a comment line first")
        << QByteArray("# from the file manager\r\nfile:///home/ann/a.bmp\r\n") << copy << "/home/ann/a.bmp";
    // The expected path holds the decoded characters, with each %20 turned into a blank.
    QTest::newRow("spaces and Japanese, percent-encoded")
        << QByteArray("file:///home/ann/%E5%A3%81%E7%B4%99/%E6%B5%B7%20%E3%81%AE%20%E7%B5%B5.bmp\r\n") << copy
        << "/home/ann/壁紙/海 の 絵.bmp";
    QTest::newRow("any name, existing or not") << QByteArray("file:///nowhere/README\r\n") << copy << "/nowhere/README";
    QTest::newRow("localhost is this machine")
        << QByteArray("file://localhost/home/ann/a.bmp\r\n") << copy << "/home/ann/a.bmp";
    QTest::newRow("copy or move offered: taken as a copy")
        << QByteArray("file:///home/ann/a.bmp\r\n") << int(Qt::CopyAction | Qt::MoveAction) << "/home/ann/a.bmp";
    QTest::newRow("only web addresses") << QByteArray("https://example.org/a.bmp\r\nftp://example.org/b.bmp\r\n")
                                        << copy << "";
    // The file scheme alone is not enough: localhost in the row above is taken, another host is
    // refused.
    QTest::newRow("a file on another host") << QByteArray("file://server/share/a.bmp\r\n") << copy << "";
    // Without a URI list only the text remains, and a path given as plain text does not count as a
    // file.
    QTest::newRow("plain text") << QByteArray() << copy << "";
    QTest::newRow("offered only as a move") << QByteArray("file:///home/ann/a.bmp\r\n") << int(Qt::MoveAction) << "";
}

void FileDrops::dropsTakeTheFirstLocalFile()
{
    QFETCH(QByteArray, uriList);
    QFETCH(int, actions);
    QFETCH(QString, path);
    // The target is no receiver itself: drops land on the widgets listed below, and this object
    // reports them through its signal.
    auto& target = form->control<FileDropTarget>(QStringLiteral("DragDrop1"));
    QMimeData data;
    // Every row also carries this text. In a row such as the one expecting a.bmp, code that read
    // the text instead of the list would report the wrong path.
    data.setText(QStringLiteral("/home/ann/sea.bmp"));
    if (!uriList.isEmpty())
        data.setData(QStringLiteral("text/uri-list"), uriList);

    const QList<std::pair<const char*, QWidget*>> receivers{
        {"the form", form->hWnd()},
        {"a control on it", form->control<PictureBox>(QStringLiteral("Box")).widget()},
        {"the form's icon", form->iconicWindow()},
    };
    for (const auto& [name, receiver] : receivers) {
        // A new spy for each receiver starts its count at zero, so one signal per receiver is
        // expected, not a running total.
        QSignalSpy dropped(&target, &FileDropTarget::fileDropped);
        const DragOutcome outcome = dragOnto(receiver, data, Qt::DropActions(actions));
        QVERIFY2(outcome.enterAccepted == !path.isEmpty(), name);
        QVERIFY2(outcome.moveAccepted == !path.isEmpty(), name);
        // With copy and move both offered the answer must still be a copy, because a move would
        // let the source remove its file.
        QVERIFY2(outcome.action == (path.isEmpty() ? Qt::IgnoreAction : Qt::CopyAction), name);
        QVERIFY2(dropped.count() == (path.isEmpty() ? 0 : 1), name);
        if (!path.isEmpty())
            QCOMPARE(dropped.at(0).at(0).toString(), path);
    }
}

// The drag of a control is the forms layer's own, not a drag and drop of the
// window system: it still ends on the form, and no file arrives.
void FileDrops::controlDragIsNoFileDrop()
{
    auto& box = form->control<PictureBox>(QStringLiteral("Box"));
    connect(&box, &Control::mouseDown, this, [&box] { box.drag(vbBeginDrag); });
    QSignalSpy files(&form->control<FileDropTarget>(QStringLiteral("DragDrop1")), &FileDropTarget::fileDropped);
    QSignalSpy formDrops(form.get(), &Form::dragDrop);
    QWindow* window = form->hWnd()->windowHandle();
    // Both points are converted to window coordinates, as the mouse events go to the window and Qt
    // finds the widget. At 15 twips to a pixel Box ends at x = 210 and y = 170 on the form, so
    // (300, 220) lies on the bare form.
    const QPoint press = box.widget()->mapTo(form->hWnd(), QPoint(10, 10));
    const QPoint release = form->surface()->mapTo(form->hWnd(), QPoint(300, 220));
    QTest::mousePress(window, Qt::LeftButton, {}, press);
    QTest::mouseMove(window, release);
    QTest::mouseRelease(window, Qt::LeftButton, {}, release);
    QCOMPARE(formDrops.count(), 1);
    QCOMPARE(files.count(), 0);
}

QTEST_MAIN(FileDrops)
#include "tst_filedrop.moc"
