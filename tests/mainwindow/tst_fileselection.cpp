// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the wallpaper picture: the open dialog's settings and outcomes,
// where the next dialog starts, files dropped on the window and on its icon
// with each combination of the icon options (bitmaps and JPEGs alike), and
// the picture let go where no control takes it.

#include "core/privatesettings.h"
#include "forms/application.h"
#include "forms/commondialog.h"
#include "forms/screen.h"
#include "mainwindow/fileselection.h"
#include "mainwindow/mainwindow.h"
#include "support/testsupport.h"
#include "support/windowmanager.h"
#include "windowfixture.h"

#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWindow>

namespace {

// Drives the main window through choosing a picture and checks what that leaves in the window, the
// global DefDir, the profile and the recorded desktop. WindowFixture builds and removes the window
// around each test; load() sets the starting origin, then a test queues a dialog answer or drops a
// file. Dialogs, message boxes and desktop pictures go to recorders, so the tests read their lists
// instead of a real screen. DefDir lives outside the window, so a test that relies on its starting
// value sets it first.
constexpr QRgb bitmapColour = 0xFF3060C0;

// Each channel within a step or two, as a JPEG of one colour comes back.
bool nearly(QRgb a, QRgb b)
{
    // JPEG is lossy, so an exact comparison would fail for the .jpg rows: 0x30 may come back as
    // 0x2F or 0x32, but not as 0x33.
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2;
}

// A 100 x 50 picture of the bitmap colour, of the kind its name says.
QByteArray droppedPicture(const QString& name)
{
    // Only a name ending in lower-case ".jpg" gives a JPEG; "dropped.dib" and "no extension" both
    // get bitmap bytes.
    return name.endsWith(QLatin1String(".jpg")) ? solidPicture("JPG", {100, 50}) : solidBitmap(100, 50);
}

// Drops `path` from a file manager onto `widget`, at its middle.
void dropFile(QWidget* widget, const QString& path)
{
    // May live on the stack because sendEvent() returns only after the event is handled; both
    // events point to it.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPointF at = QPointF(widget->width(), widget->height()) / 2;
    // The enter has to come first: Qt hands a drop to the widget that accepted the drag, so
    // without it the drop would have no target.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(widget, &drop);
}

// Answers the box and notes where the bitmap stood while it was shown.
class BoxWatchingBitmap : public MessageBoxHandler {
public:
    // Installs itself as the handler, so from here on boxes arrive in its own list and not in the
    // fixture's.
    explicit BoxWatchingBitmap(const Control& bitmap) : bitmap_(bitmap) { setMessageBoxHandler(this); }
    // Clears the handler and does not put an earlier one back, so a test should expect no recorded
    // boxes after this object ends.
    ~BoxWatchingBitmap() override { setMessageBoxHandler(nullptr); }
    int show(const MessageBoxRecord& box) override
    {
        shown.append(box);
        // Read during the call, because the program may move the bitmap as soon as show() returns.
        placeWhileShown = bitmap_.geometry().topLeft();
        return IDOK;
    }
    QList<MessageBoxRecord> shown;
    // Holds the place at the latest box and stays (0, 0) if none was shown, so check the size of
    // `shown` as well.
    QPointF placeWhileShown;

private:
    // A reference, not a copy, so that show() sees the control's current place; the control must
    // outlive this object.
    const Control& bitmap_;
};

}  // namespace

// moc needs QObject as the first base. The private fixture base supplies the window `w`, the
// recorders and the loaded file's path `bitmap`.
class FileSelection : public QObject, private WindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dialogSettings();
    void dialogOutcomes_data();
    void dialogOutcomes();
    void nextDialogStartsWhereTheLastFileWas();
    void defDirFromPath_data();
    void defDirFromPath();
    void dropOnTheWindow_data();
    void dropOnTheWindow();
    void dropOnTheIcon_data();
    void dropOnTheIcon();
    void failedDesktopOnIconDrop();
    void bitmapLetGoOutsideThePreview();
};

// Qt Test runs this before every test function and again before every data row, so no row sees the
// window of the one before.
void FileSelection::init()
{
    setUpWindow();
}

void FileSelection::cleanup()
{
    tearDownWindow();
}

void FileSelection::dialogSettings()
{
    load(0, 0);
    DefDir = QStringLiteral("/srv/pictures");
    w->mnuFileItem(0).click();
    QCOMPARE(dialogs->shown.size(), 1);
    // Refers into the recorder's list, so no further dialog may open while it is in use.
    const FileDialogRequest& asked = dialogs->shown.at(0);
    QCOMPARE(asked.defaultExt, QStringLiteral("BMP"));
    QCOMPARE(asked.dialogTitle, QStringLiteral("ファイルを開く"));
    QCOMPARE(
        asked.filter,
        QStringLiteral("BMP File (*.BMP;*.RLE)|*.BMP;*.RLE|DIB File (*.DIB)|*.DIB|All Files (*.*)|*.*|"
                       "画像ファイル (*.PNG;*.JPG;*.JPEG;*.JPE;*.TIF;*.TIFF;*.WEBP;*.SVG;*.HEIC;*.HEIF;*.AVIF;"
                       "*.JXL;*.GIF)|*.PNG;*.JPG;*.JPEG;*.JPE;*.TIF;*.TIFF;*.WEBP;*.SVG;*.HEIC;*.HEIF;*.AVIF;*.JXL;"
                       "*.GIF|"));
    // Four entries as the dialog lists them, the bitmaps' first and selected.
    const QStringList entries = fileDialogNameFilters(asked.filter);
    // The filter string ends with a bar after its fourth pair of description and patterns; that
    // bar must not produce a fifth, empty entry.
    QCOMPARE(entries.size(), 4);
    QVERIFY(entries.at(0).startsWith(QLatin1String("BMP File (*.BMP;*.RLE) (")));
    QCOMPARE(entries.at(3), QStringLiteral("画像ファイル (*.PNG;*.JPG;*.JPEG;*.JPE;*.TIF;*.TIFF;*.WEBP;*.SVG;*.HEIC;"
                                           "*.HEIF;*.AVIF;*.JXL;*.GIF) (*.PNG *.JPG *.JPEG *.JPE *.TIF *.TIFF *.WEBP "
                                           "*.SVG *.HEIC *.HEIF *.AVIF *.JXL *.GIF)"));
    // Counts from 1, so this is entries.at(0).
    QCOMPARE(asked.filterIndex, 1);
    QCOMPARE(asked.flags, cdlOFNReadOnly);
    // With this set, cancelling comes back as the error cdlCancel, which is the case
    // dialogOutcomes() feeds in.
    QVERIFY(asked.cancelError);
    QCOMPARE(asked.initDir, QStringLiteral("/srv/pictures"));
    QCOMPARE(asked.owner, w->KELVOIN.hWnd());
}

void FileSelection::dialogOutcomes_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("taken");
    QTest::newRow("file chosen") << 0 << true;
    QTest::newRow("cancelled") << cdlCancel << false;
    // An error other than cancelling must also leave everything as it was, without a message box.
    QTest::newRow("other error") << 32751 << false;
}

void FileSelection::dialogOutcomes()
{
    QFETCH(int, error);
    QFETCH(bool, taken);
    load(0, 0);
    const QString chosen = windows->filePath(QStringLiteral("sub/other.bmp"));
    // The directory must exist before the file is written, and it differs from "/start" so that a
    // change of DefDir shows.
    QVERIFY(QDir().mkpath(windows->filePath(QStringLiteral("sub"))));
    writeBytes(chosen, solidBitmap(64, 48));
    DefDir = QStringLiteral("/start");
    FileDialogAnswer answer;
    answer.error = error;
    // Filled in for the failing rows too, so a program that ignored the error and took the name
    // would be caught.
    answer.fileName = chosen;
    dialogs->answers << answer;
    w->OpenBitmapFile();
    QCOMPARE(w->WallPaperFile, taken ? chosen : bitmap);
    QCOMPARE(w->KELVOIN.caption(), taken ? chosen : bitmap);
    QCOMPARE(DefDir, taken ? windows->filePath(QStringLiteral("sub")) : QStringLiteral("/start"));
    QCOMPARE(w->Label2.caption(), QStringLiteral("WallPapar\n  Origin\n    X= 0\n    Y= 0"));
    // Choosing a file only updates the window; nothing is put on the desktop until it is applied.
    QVERIFY(desktop->shown.isEmpty());
    QVERIFY(boxes->shown.isEmpty());
}

void FileSelection::nextDialogStartsWhereTheLastFileWas()
{
    load(0, 0);
    FileDialogAnswer inRoot;
    inRoot.fileName = QStringLiteral("/wall.bmp");
    dialogs->answers << inRoot;
    w->OpenBitmapFile();
    // This second call only serves to record where its dialog starts; no answer is queued for it.
    w->OpenBitmapFile();
    QCOMPARE(dialogs->shown.size(), 2);
    // Cutting "/wall.bmp" at its last separator would leave an empty string, so the root has to be
    // kept as "/".
    QCOMPARE(dialogs->shown.at(1).initDir, QStringLiteral("/"));
    QCOMPARE(DefDir, QStringLiteral("/"));
}

void FileSelection::defDirFromPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("defDir");  // DefDir starts as "/before"
    QTest::newRow("file in a directory") << "/home/ann/pictures/sea.bmp"
                                         << "/home/ann/pictures";
    QTest::newRow("file in the root") << "/sea.bmp"
                                      << "/";
    QTest::newRow("no separator") << "sea.bmp"
                                  << "/before";
    QTest::newRow("relative with a directory") << "pictures/sea.bmp"
                                               << "pictures";
    // The search for the last separator skips the final character: in "/home/ann/" it finds the
    // one before "ann" and keeps "/home". For "/" alone nothing is left to search, so DefDir
    // stays.
    QTest::newRow("last character not looked at") << "/home/ann/"
                                                  << "/home";
    QTest::newRow("the root alone") << "/"
                                    << "/before";
    QTest::newRow("empty") << ""
                           << "/before";
    QTest::newRow("Japanese names") << "/home/ann/壁紙/海.bmp"
                                    << "/home/ann/壁紙";
}

void FileSelection::defDirFromPath()
{
    QFETCH(QString, path);
    QFETCH(QString, defDir);
    // A value no row could produce from its path, so "left alone" can be told from "set to empty".
    DefDir = QStringLiteral("/before");
    SetDefDirFromPath(path);
    QCOMPARE(DefDir, defDir);
}

void FileSelection::dropOnTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("bitmap without an extension") << "no extension";
    QTest::newRow("JPEG") << "dropped.jpg";
}

// A dropped file is taken whatever its name and only shown; the open dialog's
// directory stays.
void FileSelection::dropOnTheWindow()
{
    QFETCH(QString, name);
    load(0, 40);
    const QString dropped = windows->filePath(name);
    writeBytes(dropped, droppedPicture(name));
    DefDir = QStringLiteral("/start");
    dropFile(w->Back_Screen.widget(), dropped);
    QCOMPARE(w->WallPaperFile, dropped);
    QCOMPARE(w->KELVOIN.caption(), dropped);
    QVERIFY(w->BmpPicture.isVisible());
    // The picture's pixels times the preview scale give preview pixels, and 15 twips make one
    // pixel; at a scale of 0.5 the width would be 750 twips.
    QCOMPARE(w->BmpPicture.width(), 100 * w->PreviewScale * 15.0);
    QCOMPARE(w->BmpPicture.height(), 50 * w->PreviewScale * 15.0);
    QCOMPARE(DefDir, QStringLiteral("/start"));
    QVERIFY(desktop->shown.isEmpty());
    // The 7 is the default for a missing entry, so reading 40 proves the stored origin is still
    // there.
    QCOMPARE(GetProfileInt(QStringLiteral("Desktop"), QStringLiteral("WallPaperOriginY"), 7), 40);
}

void FileSelection::dropOnTheIcon_data()
{
    QTest::addColumn<bool>("dontLoad");  // "ｱｲｺﾝ時ﾌｧｲﾙをﾌｫｰﾑに読み込まない"
    QTest::addColumn<bool>("centre");    // "ｱｲｺﾝ時壁紙を中心に設定する"
    QTest::addColumn<QString>("name");
    QTest::newRow("both options (the default)") << true << true << "dropped.dib";
    QTest::newRow("load, centre") << false << true << "dropped.dib";
    QTest::newRow("don't load, at the origin") << true << false << "dropped.dib";
    QTest::newRow("load, at the origin") << false << false << "dropped.dib";
    QTest::newRow("a JPEG, both options") << true << true << "dropped.jpg";
    QTest::newRow("a JPEG, load, at the origin") << false << false << "dropped.jpg";
}

void FileSelection::dropOnTheIcon()
{
    QFETCH(bool, dontLoad);
    QFETCH(bool, centre);
    QFETCH(QString, name);
    load(37, 12);
    w->mnuIconItem(1).setChecked(dontLoad);
    w->mnuIconItem(2).setChecked(centre);
    w->KELVOIN.setWindowState(vbMinimized);
    const QString dropped = windows->filePath(name);
    writeBytes(dropped, droppedPicture(name));
    // Starts after load(), so it holds only what the drop itself writes.
    RecordingProfileWrites writes;
    dropFile(w->KELVOIN.iconicWindow(), dropped);

    QCOMPARE(w->WallPaperFile, dropped);
    QCOMPARE(w->KELVOIN.caption(), dontLoad ? QStringLiteral("Kelvo Ver2.3") : dropped);
    QCOMPARE(w->BmpPicture.rendered().isNull(), dontLoad);
    QCOMPARE(desktop->shown.size(), 1);
    // The recorded desktop is 640 x 480, so a centred 100 x 50 picture starts at ((640 - 100) / 2,
    // (480 - 50) / 2) = (270, 215); otherwise it starts at the loaded origin.
    const QPoint corner = centre ? QPoint(270, 215) : QPoint(37, 12);
    QVERIFY(nearly(desktop->shown.at(0).pixel(corner), bitmapColour));
    // Offset (99, 49) is the picture's last pixel. The next two checks step one pixel outside
    // opposite corners and must find plain background, which fixes both size and place.
    QVERIFY(nearly(desktop->shown.at(0).pixel(corner + QPoint(99, 49)), bitmapColour));
    QCOMPARE(desktop->shown.at(0).pixel(corner + QPoint(100, 50)), 0xFF008080);
    QCOMPARE(desktop->shown.at(0).pixel(corner - QPoint(1, 1)), 0xFF008080);
    // Centring writes the zero origin; the origin as it was is set as it stands.
    QCOMPARE(GetProfileInt(QStringLiteral("Desktop"), QStringLiteral("WallPaperOriginX"), 7), centre ? 0 : 37);
    QCOMPARE(writes.lines().contains(QStringLiteral("Dorun.ini:Kelvo:WallPaperOriginY=0")), centre);
    QCOMPARE(w->Label2.caption().startsWith(QLatin1String("Kelvo\n")), centre);
    QCOMPARE(w->KELVOIN.windowState(), vbMinimized);
    QVERIFY(boxes->shown.isEmpty());
}

void FileSelection::failedDesktopOnIconDrop()
{
    load(37, 12);
    w->mnuIconItem(2).setChecked(false);
    w->KELVOIN.setWindowState(vbMinimized);
    // The recorder reports failure, and gone.bmp is never written either. The path is still kept
    // as the wallpaper file.
    desktop->failing = true;
    dropFile(w->KELVOIN.iconicWindow(), windows->filePath(QStringLiteral("gone.bmp")));
    QCOMPARE(w->WallPaperFile, windows->filePath(QStringLiteral("gone.bmp")));
    QCOMPARE(boxes->shown.size(), 1);
    QCOMPARE(boxes->shown.at(0).text, QStringLiteral("デスクトップの表示に失敗しました。"));
    QCOMPARE(boxes->shown.at(0).style, MB_OK);
    QVERIFY2(boxes->shown.at(0).reason.contains(QStringLiteral("gone.bmp")), qPrintable(boxes->shown.at(0).reason));
}

// The message comes first; the bitmap is centred once it is closed, and the
// origin is left for applying to work out.
void FileSelection::bitmapLetGoOutsideThePreview()
{
    load(0, 40);
    QVERIFY(QTest::qWaitForWindowExposed(w->KELVOIN.hWnd()));
    // The mouse points below are in window coordinates, so the window must be exposed and its
    // place settled before they are used.
    QVERIFY(waitUntilQtKnowsThePlace(w->KELVOIN.hWnd()));
    const BoxWatchingBitmap watch(w->BmpPicture);
    const QPointF before = w->BmpPicture.geometry().topLeft();
    const QString label = w->Label2.caption();
    QWindow* window = w->KELVOIN.hWnd()->windowHandle();
    const QPoint press = w->BmpPicture.widget()->mapTo(w->KELVOIN.hWnd(), QPoint(10, 8));
    QWidget* surface = w->KELVOIN.surface();
    // Three pixels in from the surface's bottom right corner, where no control lies to take the
    // picture.
    const QPoint bare = surface->mapTo(w->KELVOIN.hWnd(), QPoint(surface->width() - 3, surface->height() - 3));
    // Sent to the QWindow, so Qt finds the widget under the pointer itself, as with a real mouse;
    // the move must come between press and release to make a drag.
    QTest::mousePress(window, Qt::LeftButton, {}, press);
    QTest::mouseMove(window, bare);
    QTest::mouseRelease(window, Qt::LeftButton, {}, bare);

    QCOMPARE(watch.shown.size(), 1);
    QCOMPARE(watch.shown.at(0).text, QStringLiteral("範囲外にドロップされました"));
    QCOMPARE(watch.shown.at(0).style, MB_ICONINFORMATION);
    // An unchanged place while the box was up proves the centring came after the message.
    QCOMPARE(watch.placeWhileShown, before);
    QCOMPARE(w->BmpPicture.left(), (w->Back_Screen.width() - w->BmpPicture.width()) / 2);
    QCOMPARE(w->BmpPicture.top(), (w->Back_Screen.height() - w->BmpPicture.height()) / 2);
    // The preview is now centred, yet the origin and its label keep the loaded values.
    QCOMPARE(QPoint(w->OriginX, w->OriginY), QPoint(0, 40));
    QCOMPARE(w->Label2.caption(), label);
}

QTEST_MAIN(FileSelection)
#include "tst_fileselection.moc"
