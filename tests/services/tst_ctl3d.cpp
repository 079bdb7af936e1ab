// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The 3D controls library: the look it gives dialogs while Kelvo is
// registered, registering with the library present, absent or broken, and the
// instance handle registration hands it.

#include "forms/application.h"
#include "forms/commondialog.h"
#include "forms/messagebox.h"
#include "platform/module.h"
#include "services/ctl3d.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Registers and unregisters the 3D look, which is state of the whole program, and checks the
// outcome in pixels, in Ctl3dRegistered and in the recorded message boxes. init aims the program
// path at the build directory, where libctl3d.so lies; cleanup aims it there again before
// unregistering, because a test may have moved it. Both run around each data row, so a
// registration does not carry over to the next. SampleDialog supplies controls to sample, and
// buttonFace is the level that raised and sunken measure their corners against.
const QColor buttonFace(192, 192, 192);
const QString libraryFile = QStringLiteral("libctl3d.so");

QString buildDir()
{
    return QStringLiteral(KELVO_BUILD_DIR);
}

// Takes what follows the last '/', so "/build/tst_ctl3d" gives "tst_ctl3d".
QString runningExeName()
{
    return QCoreApplication::applicationFilePath().section(QLatin1Char('/'), -1);
}

// A dialog holding one of each kind of control the look bevels.
struct SampleDialog {
    // The controls are created without a parent before this body runs. Adding them to the layout
    // makes them children of the dialog, which then deletes them, so they must not be deleted
    // separately.
    SampleDialog()
    {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(edit);
        layout->addWidget(list);
        layout->addWidget(group);
        // The group has neither title nor contents; without a minimum size there would be little
        // frame to sample.
        group->setMinimumSize(120, 60);
        layout->addWidget(button);
        // Buttons in a QDialog are auto-default, and a default button may get an extra frame,
        // which would fall on the corner pixels that raised samples.
        button->setAutoDefault(false);
        // Switched on so that a test can see the look take the grip away and give it back.
        dialog.setSizeGripEnabled(true);
        dialog.show();
    }
    QDialog dialog;
    QLineEdit* edit = new QLineEdit(QStringLiteral("text"));
    QListWidget* list = new QListWidget;
    QGroupBox* group = new QGroupBox;
    QPushButton* button = new QPushButton(QStringLiteral("OK"));
};

int lightness(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y)).lightness();
}

// Lit from the top left: the top-left edge lighter than the face and the
// bottom-right edge darker, or the other way round when sunken.
bool raised(QWidget* widget)
{
    // Both comparisons are strict. A white corner (255) and a grey one (128) pass against the
    // face's 192, while a flat control with 192 in both corners counts as neither raised nor
    // sunken.
    const QImage image = widget->grab().toImage();
    return lightness(image, 0, 0) > buttonFace.lightness() &&
           lightness(image, image.width() - 1, image.height() - 1) < buttonFace.lightness();
}

bool sunken(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    return lightness(image, 0, 0) < buttonFace.lightness() &&
           lightness(image, image.width() - 1, image.height() - 1) > buttonFace.lightness();
}

QColor backgroundOf(QWidget* dialog)
{
    // One pixel in from the corner, to stay clear of a line along the dialog's edge.
    return dialog->grab().toImage().pixelColor(1, 1);
}

// Shows the forms layer's open dialog on `dir`, modal to `owner`, and runs
// `look` on it in its detail view; then cancels it.
void whileFileDialogShown(QWidget& owner, const QString& dir, const std::function<void(QFileDialog&)>& look)
{
    CommonDialog dialog(QStringLiteral("CMDialog1"), &owner, nullptr);
    dialog.setFilter(QStringLiteral("All Files (*.*)|*.*|"));
    dialog.setInitDir(dir);
    // Queued before showOpen, which does not hand control back while the dialog runs. With
    // `dialog` as context the timer dies with it, so the reference to `look` cannot be used after
    // this function ends.
    QTimer::singleShot(0, &dialog, [&look] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Top-level widgets include hidden ones, hence the visibility test. If no file dialog
            // is showing, `look` is not run, and the caller finds its results still empty.
            if (auto* shown = qobject_cast<QFileDialog*>(widget); shown && shown->isVisible()) {
                shown->setViewMode(QFileDialog::Detail);
                look(*shown);
                shown->reject();
            }
        }
    });
    (void)dialog.showOpen();
}

// Pixels of the bottom `rows` rows of `image` that are not `colour`.
int pixelsNotOf(const QImage& image, int rows, const QColor& colour)
{
    int count = 0;
    // An image with fewer rows than asked for is counted from row 0. A null image has no rows and
    // gives 0, so a caller must rule that out first.
    for (int y = std::max(0, image.height() - rows); y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) != colour ? 1 : 0;
    }
    return count;
}

int partialLibraryCalls(const QString& dir)
{
    const LoadedLibrary library = LoadLibrary(dir, libraryFile);
    const auto calls = reinterpret_cast<int (*)()>(GetProcAddress(library.module, "Ctl3dTestCalls"));
    // -1 keeps a missing counter apart from a counter at 0; otherwise a library without the
    // function would pass as one that was not called.
    return calls ? calls() : -1;
}

}  // namespace

class Ctl3d : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void registeredDialogsAreBevelled();
    void everyKindOfDialogTakesTheLook_data();
    void everyKindOfDialogTakesTheLook();
    void unregisteringGivesTheOldLookBack();
    void bevelledFileDialogIsWholeToItsEdges();
    void unusableLibraryIsPassedOverSilently_data();
    void unusableLibraryIsPassedOverSilently();
    void secondRegistrationSaysSo();
    void moduleHandle_data();
    void moduleHandle();
    void libraryNamesAreBareFileNames_data();
    void libraryNamesAreBareFileNames();

private:
    std::unique_ptr<TemporaryWindowsDir> windowsDir_;
};

void Ctl3d::init()
{
    // Comes first, because the settings path below lies inside this directory.
    windowsDir_ = std::make_unique<TemporaryWindowsDir>();
    // Qt's file dialog keeps its state (column widths among it) in the user's settings: keep it here.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, windowsDir_->filePath(QStringLiteral("qt")));
    // The directory decides which libctl3d.so registration finds; the name is the one the rows of
    // moduleHandle are built from.
    App().setPathForTesting(buildDir(), runningExeName());
}

void Ctl3d::cleanup()
{
    App().setPathForTesting(buildDir(), runningExeName());
    // Called whether or not the test registered; without a registration it changes nothing.
    UnregisterCtl3d();
    // Null strings bring back the program's real path and name.
    App().setPathForTesting(QString(), QString());
    windowsDir_.reset();
}

void Ctl3d::registeredDialogsAreBevelled()
{
    // Has to exist before registering, or a message shown by that call would not be recorded.
    const RecordingMessageBoxes boxes;
    RegisterCtl3d();
    QCOMPARE(Ctl3dRegistered, 1);
    QVERIFY(boxes.shown.isEmpty());

    // Made after registering, since a dialog that is already open does not take on the look.
    SampleDialog sample;
    QVERIFY(QTest::qWaitForWindowExposed(&sample.dialog));
    QCOMPARE(backgroundOf(&sample.dialog), buttonFace);
    QVERIFY(raised(sample.button));
    QVERIFY(sunken(sample.edit));
    QVERIFY(sunken(sample.list));
    // Chiselled: a dark line with a white one inside it, all round.
    const QImage group = sample.group->grab().toImage();
    // Halfway down, the row crosses the upright borders only. Read from left to right both are
    // dark, then white: columns 0 and 1 on one side, width - 2 and width - 1 on the other.
    const int middle = group.height() / 2;
    QCOMPARE(group.pixelColor(0, middle), QColor(128, 128, 128));
    QCOMPARE(group.pixelColor(1, middle), QColor(Qt::white));
    QCOMPARE(group.pixelColor(group.width() - 2, middle), QColor(128, 128, 128));
    QCOMPARE(group.pixelColor(group.width() - 1, middle), QColor(Qt::white));
}

void Ctl3d::everyKindOfDialogTakesTheLook_data()
{
    // The rows hold functions, not dialogs, because the data are built before the test body
    // registers the library. The dialog has to be made after that.
    QTest::addColumn<std::function<QDialog*()>>("make");
    QTest::newRow("message box") << std::function<QDialog*()>([] {
        return new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Kelvo"), QStringLiteral("本文"), QMessageBox::Ok);
    });
    QTest::newRow("file dialog") << std::function<QDialog*()>([] {
        auto* dialog = new QFileDialog;
        // A native dialog would not be drawn by Qt's styles, and its pixels could not be grabbed.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        return dialog;
    });
    QTest::newRow("plain dialog") << std::function<QDialog*()>([] { return new QDialog; });
}

void Ctl3d::everyKindOfDialogTakesTheLook()
{
    QFETCH(std::function<QDialog*()>, make);
    RegisterCtl3d();
    // Deleted at the end of the test body, before cleanup unregisters.
    const std::unique_ptr<QDialog> dialog(make());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(backgroundOf(dialog.get()), buttonFace);
    // The plain dialog has no button, so for it the background is the whole test.
    if (auto* button = dialog->findChild<QPushButton*>()) {
        QCOMPARE(button->palette().color(QPalette::Button), buttonFace);
        // The look sets a style on the control itself; the application's style stays as it was.
        QVERIFY(button->style() != QApplication::style());
    }
}

void Ctl3d::unregisteringGivesTheOldLookBack()
{
    QDialog before;
    before.show();
    QVERIFY(QTest::qWaitForWindowExposed(&before));
    const QColor plain = backgroundOf(&before);
    // If the ordinary background were the button face already, the comparisons below could not
    // tell the two looks apart.
    QVERIFY(plain != buttonFace);

    RegisterCtl3d();
    SampleDialog open;
    QVERIFY(QTest::qWaitForWindowExposed(&open.dialog));
    QCOMPARE(backgroundOf(&open.dialog), buttonFace);
    // SampleDialog switched the grip on, so it is the look that took it off. It has to remember
    // this, because the grip is expected back after unregistering.
    QVERIFY(!open.dialog.isSizeGripEnabled());
    // A dialog that was open before registering keeps its look.
    QCOMPARE(backgroundOf(&before), plain);

    // `open` is still showing here, so the look must come off a live dialog and not just stay away
    // from later ones.
    UnregisterCtl3d();
    QCOMPARE(Ctl3dRegistered, 0);
    QCOMPARE(backgroundOf(&open.dialog), plain);
    QVERIFY(open.dialog.isSizeGripEnabled());
    // A widget without a style of its own reports the application's, so equal pointers mean that
    // the bevelled style was removed and not replaced by a similar one.
    QCOMPARE(open.button->style(), QApplication::style());
    SampleDialog after;
    QVERIFY(QTest::qWaitForWindowExposed(&after.dialog));
    QCOMPARE(backgroundOf(&after.dialog), plain);
    QCOMPARE(after.edit->style(), QApplication::style());
}

// The bevelled style measures and draws otherwise than the application's:
// the sizes stay whole in their column, and nothing runs into the bottom edge.
void Ctl3d::bevelledFileDialogIsWholeToItsEdges()
{
    const QTemporaryDir dir;
    QFile picture(dir.filePath(QStringLiteral("picture.bmp")));
    // 57000 / 1024 = 55.664, which gives a size text with two decimals and so a fairly wide one
    // for the column.
    QVERIFY(picture.open(QIODevice::WriteOnly) && picture.resize(57'000));  // "55.66 KiB"
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    RegisterCtl3d();
    // Filled in by the callback and checked after it, because a QVERIFY inside the lambda would
    // leave only the lambda and the test would go on.
    QString size;
    int needed = 0;
    int width = 0;
    QImage shown;
    whileFileDialogShown(owner, dir.path(), [&](QFileDialog& open) {
        const auto* view = open.findChild<QTreeView*>(QStringLiteral("treeView"));
        // The directory is read in the background and the columns fitted to it.
        const auto fits = [&] {
            // Column 1 holds the size. Until the directory has been read the index is invalid and
            // its text empty, which makes `fits` false and keeps the wait going.
            size = view->model()->index(0, 1, view->rootIndex()).data().toString();
            // The text keeps the focus frame's margin and a pixel clear each side.
            const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
            // With a focus margin of 2 the margin here is 3, so a text 60 pixels wide needs 60 + 2
            // * 3 = 66.
            needed = view->fontMetrics().horizontalAdvance(size) + 2 * margin;
            width = view->header()->sectionSize(1);
            return !size.isEmpty() && width >= needed;
        };
        (void)QTest::qWaitFor(fits, 5000);
        // Grabbed even if the wait ran out; `size`, `needed` and `width` then hold the last values
        // tried, for the failure messages.
        shown = open.grab().toImage();
    });
    QVERIFY2(!size.isEmpty(), "the file is listed with its size");
    QVERIFY2(width >= needed,
             qPrintable(QStringLiteral("\"%1\" needs %2 pixels, has %3").arg(size).arg(needed).arg(width)));
    // No size grip's strokes, nor anything else, in the face along the bottom edge.
    QVERIFY(!shown.isNull());
    // On a failure this names the colour found, while the count below only tells how many pixels
    // are wrong.
    QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() - 1), buttonFace);
    QCOMPARE(pixelsNotOf(shown, 4, buttonFace), 0);
}

void Ctl3d::unusableLibraryIsPassedOverSilently_data()
{
    QTest::addColumn<QByteArray>("library");  // what the program's directory holds as libctl3d.so
    QTest::addColumn<LoadLibraryError>("error");
    // An empty array means that no file is written at all.
    QTest::newRow("absent") << QByteArray() << LoadLibraryError::NotFound;
    QTest::newRow("not a library") << QByteArray("ELF? no, text\n") << LoadLibraryError::NotLoadable;
    // This library loads without error, so the lack shows only when its functions are looked up.
    QTest::newRow("missing a function") << readBytes(QStringLiteral(KELVO_CTL3D_PARTIAL)) << LoadLibraryError::None;
}

void Ctl3d::unusableLibraryIsPassedOverSilently()
{
    QFETCH(QByteArray, library);
    QFETCH(LoadLibraryError, error);
    const QTemporaryDir dir;
    if (!library.isEmpty())
        writeBytes(dir.filePath(libraryFile), library);
    // Makes sure the row really produces the failure it is named for before registration meets it.
    QCOMPARE(LoadLibrary(dir.path(), libraryFile).error, error);
    App().setPathForTesting(dir.path(), runningExeName());
    const RecordingMessageBoxes boxes;

    RegisterCtl3d();
    QCOMPARE(Ctl3dRegistered, 0);
    QVERIFY(boxes.shown.isEmpty());
    // Only in this row is there a library to ask. It does export Ctl3dRegister, so a count of 0
    // shows that registration looked for all it needs before calling anything.
    if (error == LoadLibraryError::None)
        QCOMPARE(partialLibraryCalls(dir.path()), 0);  // nothing half done
    SampleDialog sample;
    QVERIFY(QTest::qWaitForWindowExposed(&sample.dialog));
    QVERIFY(backgroundOf(&sample.dialog) != buttonFace);

    // With nothing registered this has to leave the count at 0, not take it below, and say
    // nothing.
    UnregisterCtl3d();
    QCOMPARE(Ctl3dRegistered, 0);
    QVERIFY(boxes.shown.isEmpty());
}

void Ctl3d::secondRegistrationSaysSo()
{
    // The message box is expected to carry this title.
    App().setTitle(QStringLiteral("Kelvo"));
    const RecordingMessageBoxes boxes;
    RegisterCtl3d();
    RegisterCtl3d();
    QCOMPARE(Ctl3dRegistered, 1);
    // The first call is silent and the second reports, while Ctl3dRegistered stays at 1 instead of
    // counting up.
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().text, QStringLiteral("CTL3Dは既に導入済みです。"));
    QCOMPARE(boxes.shown.first().style, MB_OK);
    QCOMPARE(boxes.shown.first().title, QStringLiteral("Kelvo"));

    // Still registered once: one unregistration takes the look off.
    UnregisterCtl3d();
    SampleDialog after;
    QVERIFY(QTest::qWaitForWindowExposed(&after.dialog));
    QVERIFY(backgroundOf(&after.dialog) != buttonFace);
}

void Ctl3d::moduleHandle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("program");
    const QString exe = runningExeName();
    QTest::newRow("as spelled, .EXE") << exe + ".EXE" << true;
    QTest::newRow("upper case") << exe.toUpper() + ".EXE" << true;
    QTest::newRow("lower case extension") << exe + ".exe" << true;
    // The handle belongs to the running program, here the test itself, so the product's usual name
    // finds nothing.
    QTest::newRow("the usual name, not this one") << "KELVO.EXE" << false;
    // The extension is part of the match: the bare name fails although it is the executable's real
    // file name.
    QTest::newRow("without extension") << exe << false;
    QTest::newRow("another extension") << exe + ".DLL" << false;
    QTest::newRow("empty") << QString() << false;
}

void Ctl3d::moduleHandle()
{
    QFETCH(QString, name);
    QFETCH(bool, program);
    QCOMPARE(GetModuleHandle(name), program ? programInstance() : HINSTANCE(0));
    // Were the program's own handle 0, found and not found would look the same in the comparison
    // above.
    QVERIFY(programInstance() != 0);
}

void Ctl3d::libraryNamesAreBareFileNames_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<LoadLibraryError>("error");
    QTest::newRow("found") << buildDir() << libraryFile << LoadLibraryError::None;
    QTest::newRow("found without regard to case") << buildDir() << "LIBCTL3D.SO" << LoadLibraryError::None;
    // The system loader would find this name by itself; NotFound shows that only the given
    // directory counts.
    QTest::newRow("on the search path only") << buildDir() << "libc.so.6" << LoadLibraryError::NotFound;
    QTest::newRow("directory part") << buildDir() << "./libctl3d.so" << LoadLibraryError::InvalidName;
    // From the "tests" directory this path leads to the library in the build directory. It is
    // refused for its form, before the question of whether the file is there.
    QTest::newRow("parent directory") << buildDir() + "/tests"
                                      << "../libctl3d.so" << LoadLibraryError::InvalidName;
    QTest::newRow("absolute path") << QString("/") << buildDir() + "/libctl3d.so" << LoadLibraryError::InvalidName;
    QTest::newRow("empty") << buildDir() << QString() << LoadLibraryError::InvalidName;
}

void Ctl3d::libraryNamesAreBareFileNames()
{
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(LoadLibraryError, error);
    const LoadedLibrary library = LoadLibrary(dir, name);
    QCOMPARE(library.error, error);
    // A module comes back exactly when there is no error, so a caller may test either.
    QCOMPARE(bool(library.module), error == LoadLibraryError::None);
    if (library.module) {
        QVERIFY(GetProcAddress(library.module, "Ctl3dRegister"));
        // An unknown function gives null, which is how an incomplete library can be recognised.
        QVERIFY(!GetProcAddress(library.module, "Ctl3dNoSuchCall"));
    }
}

QTEST_MAIN(Ctl3d)
#include "tst_ctl3d.moc"
