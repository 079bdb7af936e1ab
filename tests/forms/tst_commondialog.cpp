// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The common dialog's open dialog: what the program asks of it, each way it
// ends, the filter turned into the dialog's own list, and the real dialog
// driven as a user would, on files made for the test.

#include "forms/application.h"
#include "forms/commondialog.h"
#include "forms/form.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <functional>

#include <sys/stat.h>

namespace {

const QString programFilter =
    QStringLiteral("BMP File (*.BMP;*.RLE)|*.BMP;*.RLE|DIB File (*.DIB)|*.DIB|All Files (*.*)|*.*|");

FormDesign dialogDesign()
{
    FormDesign d;
    d.name = QStringLiteral("DialogForm");
    d.caption = QStringLiteral("Dialogs");
    d.outerTwips = QSizeF(4500, 3000);
    d.controls = {controlDesign(ControlKind::CommonDialog, QStringLiteral("CMDialog1"))};
    return d;
}

// What the real dialog showed, noted while it was open.
struct ShownDialog {
    QString title;
    QString directory;
    QStringList filterTexts;
    QString selectedFilter;
    QString readOnlyText;
    bool readOnly = false;
    QString defaultSuffix;
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    QStringList listed;
};

QFileDialog* openFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The files (not directories) the dialog lists, sorted.
QStringList listedFiles(const QFileDialog& dialog)
{
    const auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    const auto* model = view ? qobject_cast<const QFileSystemModel*>(view->model()) : nullptr;
    if (!model)
        return {};
    QStringList files;
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, view->rootIndex());
        if (!model->isDir(index))
            files << model->fileName(index);
    }
    files.sort();
    return files;
}

ShownDialog noteShown(const QFileDialog& dialog, const QStringList& expectedListing)
{
    ShownDialog shown;
    shown.title = dialog.windowTitle();
    shown.directory = dialog.directory().absolutePath();
    const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; types && i < types->count(); ++i)
        shown.filterTexts << types->itemText(i);
    shown.selectedFilter = types ? types->currentText() : QString();
    if (const auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("readOnlyCheckBox"))) {
        shown.readOnlyText = box->text();
        shown.readOnly = box->isChecked();
    }
    shown.defaultSuffix = dialog.defaultSuffix();
    shown.parent = dialog.parentWidget();
    shown.modality = dialog.windowModality();
    // The directory is read in the background.
    (void)QTest::qWaitFor([&] { return listedFiles(dialog) == expectedListing; }, 5000);
    shown.listed = listedFiles(dialog);
    return shown;
}

// The text one part of Qt's dialog shows: a label by its object name, a
// button of its button box by its role ("Open", "Cancel"), a column heading
// of its detail view ("column 1").
QString partText(const QFileDialog& dialog, const QString& part)
{
    if (const auto* label = dialog.findChild<QLabel*>(part))
        return label->text();
    if (part.startsWith(QLatin1String("column "))) {
        const auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        return view ? view->model()->headerData(part.mid(7).toInt(), Qt::Horizontal).toString() : QString();
    }
    const auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    const QPushButton* button =
        buttons ? buttons->button(part == QLatin1String("Open") ? QDialogButtonBox::Open : QDialogButtonBox::Cancel)
                : nullptr;
    return button ? button->text() : QString();
}

// The texts of the detail view that do not fit their column, measured in
// the view's fonts: each heading but the name's (which has the sort mark),
// and each cell of the size, type and date columns as the model gives it.
// A cell's text keeps the focus frame's margin and a pixel clear each side,
// a heading's the header margin.
QStringList cutTexts(const QTreeView& view)
{
    const QAbstractItemModel& model = *view.model();
    const QHeaderView& header = *view.header();
    const int cellMargin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    const int headingMargin = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    QStringList cut;
    for (int column = 1; column < header.count(); ++column) {
        const int width = header.sectionSize(column);
        const QString heading = model.headerData(column, Qt::Horizontal).toString();
        if (header.fontMetrics().horizontalAdvance(heading) + headingMargin > width)
            cut << heading;
        for (int row = 0; row < model.rowCount(view.rootIndex()); ++row) {
            const QString text = model.index(row, column, view.rootIndex()).data().toString();
            if (view.fontMetrics().horizontalAdvance(text) + cellMargin > width)
                cut << text;
        }
    }
    return cut;
}

// Qt's Japanese for `source`, read from its translation by the test itself.
QString qtJapanese(const char* context, const QString& source)
{
    QTranslator translator;
    if (!translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return {};
    return translator.translate(context, source.toUtf8().constData());
}

// Shows the open dialog and has `drive` act on it as soon as it is up. The
// driver must end the dialog and never wait on anything that could block.
int showOpenDriven(CommonDialog& dialog, const std::function<void(QFileDialog&)>& drive)
{
    QTimer::singleShot(0, &dialog, [drive] {
        if (QFileDialog* shown = openFileDialog())
            drive(*shown);
    });
    return dialog.showOpen();
}

}  // namespace

class CommonDialogs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void programsSettingsReachTheDialog();
    void outcomes_data();
    void outcomes();
    void filterBecomesTheDialogsList_data();
    void filterBecomesTheDialogsList();
    void realDialogShowsTheSettings_data();
    void realDialogShowsTheSettings();
    void realDialogTakesTheFileChosen_data();
    void realDialogTakesTheFileChosen();
    void realDialogStartsInTheCurrentDirectory_data();
    void realDialogStartsInTheCurrentDirectory();
    void listsShowWholeTexts();
    void qtsOwnTextsAreJapanese_data();
    void qtsOwnTextsAreJapanese();
    void withoutTheTranslationQtsTextsStayEnglish();

private:
    [[nodiscard]] CommonDialog& dialog() const { return form->control<CommonDialog>(QStringLiteral("CMDialog1")); }
    void setUpAsTheProgramDoes();
    [[nodiscard]] QString inPictures(QString path) const { return path.replace(QLatin1String("%1"), pictures); }
    std::unique_ptr<TemporaryWindowsDir> windows;
    std::unique_ptr<Form> form;
    QString pictures;
};

void CommonDialogs::init()
{
    // As the program starts.
    QVERIFY2(loadQtTranslations(QStringLiteral("ja")), "Qt's translations (qt6-translations-l10n) are installed");
    windows = std::make_unique<TemporaryWindowsDir>();
    // Qt's dialog keeps its own state in the user's settings: keep it here.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, windows->filePath(QStringLiteral("qt")));
    pictures = windows->filePath(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(pictures + QStringLiteral("/sub")));
    for (const char* name : {"photo.bmp", "Scan.Rle", "old.DIB", "README", "note.txt", "sub/deep.bmp"})
        writeBytes(pictures + QLatin1Char('/') + QLatin1String(name), "BM");
    form = std::make_unique<Form>(dialogDesign());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form->hWnd()));
}

void CommonDialogs::cleanup()
{
    form.reset();
    windows.reset();
}

void CommonDialogs::setUpAsTheProgramDoes()
{
    dialog().setDefaultExt(QStringLiteral("BMP"));
    dialog().setDialogTitle(QStringLiteral("ファイルを開く"));
    dialog().setFilter(programFilter);
    dialog().setFilterIndex(1);
    dialog().setFlags(cdlOFNReadOnly);
    dialog().setCancelError(true);
    dialog().setInitDir(pictures);
}

void CommonDialogs::programsSettingsReachTheDialog()
{
    RecordingFileDialogs dialogs;
    setUpAsTheProgramDoes();
    (void)dialog().showOpen();
    QCOMPARE(dialogs.shown.size(), 1);
    const FileDialogRequest& asked = dialogs.shown.at(0);
    QCOMPARE(asked.defaultExt, QStringLiteral("BMP"));
    QCOMPARE(asked.dialogTitle, QStringLiteral("ファイルを開く"));
    QCOMPARE(asked.filter, programFilter);
    QCOMPARE(asked.filterIndex, 1);
    QCOMPARE(asked.flags, cdlOFNReadOnly);
    QVERIFY(asked.cancelError);
    QCOMPARE(asked.initDir, pictures);
    QCOMPARE(asked.owner, form->hWnd());
}

void CommonDialogs::outcomes_data()
{
    QTest::addColumn<bool>("answered");  // false: the handler has no answer left, which is a cancel
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("cancelError");
    QTest::addColumn<int>("returned");
    QTest::addColumn<bool>("taken");
    QTest::newRow("file chosen") << true << 0 << true << 0 << true;
    QTest::newRow("cancelled, CancelError set") << true << cdlCancel << true << cdlCancel << false;
    QTest::newRow("cancelled without CancelError") << true << cdlCancel << false << 0 << false;
    QTest::newRow("no regular file") << true << cdlInvalidFileName << true << cdlInvalidFileName << false;
    QTest::newRow("not set up") << true << cdlInitialization << false << cdlInitialization << false;
    QTest::newRow("no answer left") << false << 0 << true << cdlCancel << false;
}

// A file chosen brings its name, flags and entry back; every other outcome
// leaves the control as the last chosen file left it.
void CommonDialogs::outcomes()
{
    QFETCH(bool, answered);
    QFETCH(int, error);
    QFETCH(bool, cancelError);
    QFETCH(int, returned);
    QFETCH(bool, taken);
    RecordingFileDialogs dialogs;
    dialogs.answers << FileDialogAnswer{0, QStringLiteral("/before/old.bmp"), cdlOFNReadOnly, 2};
    QCOMPARE(dialog().showOpen(), 0);
    if (answered)
        dialogs.answers << FileDialogAnswer{error, QStringLiteral("/after/new.bmp"), 0, 3};
    dialog().setCancelError(cancelError);
    QCOMPARE(dialog().showOpen(), returned);
    QCOMPARE(dialogs.shown.size(), 2);
    QCOMPARE(dialog().fileName(), taken ? QStringLiteral("/after/new.bmp") : QStringLiteral("/before/old.bmp"));
    QCOMPARE(dialog().flags(), taken ? 0 : cdlOFNReadOnly);
    QCOMPARE(dialog().filterIndex(), taken ? 3 : 2);
}

void CommonDialogs::filterBecomesTheDialogsList_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");
    QTest::newRow("the program's filter")
        << programFilter
        << QStringList{"BMP File (*.BMP;*.RLE) (*.BMP *.RLE)", "DIB File (*.DIB) (*.DIB)", "All Files (*.*) (*)"};
    QTest::newRow("no trailing bar") << "Text|*.txt" << QStringList{"Text (*.txt)"};
    QTest::newRow("a description without patterns") << "Text|*.txt|Lone" << QStringList{"Text (*.txt)"};
    QTest::newRow("no patterns: every file") << "Any||" << QStringList{"Any (*)"};
    QTest::newRow("no description: the patterns") << "|*.bmp;*.dib" << QStringList{"*.bmp;*.dib (*.bmp *.dib)"};
    QTest::newRow("blanks around patterns") << "Pictures| *.bmp ; *.dib |" << QStringList{"Pictures (*.bmp *.dib)"};
    QTest::newRow("a blank inside a pattern") << "Scans|scan *.bmp|" << QStringList{"Scans (scan?*.bmp)"};
    QTest::newRow("Japanese in a pattern") << "壁紙|壁紙*.bmp|" << QStringList{"壁紙 (??*.bmp)"};
    QTest::newRow("empty") << "" << QStringList{};
}

void CommonDialogs::filterBecomesTheDialogsList()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    QCOMPARE(fileDialogNameFilters(filter), nameFilters);
}

void CommonDialogs::realDialogShowsTheSettings_data()
{
    QTest::addColumn<int>("filterIndex");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("listed");
    const QStringList bmp{"Scan.Rle", "photo.bmp"};  // without regard to case
    QTest::newRow("first entry, read-only") << 1 << cdlOFNReadOnly << "BMP File (*.BMP;*.RLE)" << bmp;
    QTest::newRow("second entry") << 2 << 0 << "DIB File (*.DIB)" << QStringList{"old.DIB"};
    QTest::newRow("all files, also without a dot")
        << 3 << 0 << "All Files (*.*)" << QStringList{"README", "Scan.Rle", "note.txt", "old.DIB", "photo.bmp"};
    QTest::newRow("index past the end: the first") << 4 << 0 << "BMP File (*.BMP;*.RLE)" << bmp;
    QTest::newRow("index zero: the first") << 0 << 0 << "BMP File (*.BMP;*.RLE)" << bmp;
}

void CommonDialogs::realDialogShowsTheSettings()
{
    QFETCH(int, filterIndex);
    QFETCH(int, flags);
    QFETCH(QString, selected);
    QFETCH(QStringList, listed);
    setUpAsTheProgramDoes();
    dialog().setFilterIndex(filterIndex);
    dialog().setFlags(flags);
    ShownDialog shown;
    const int error = showOpenDriven(dialog(), [&](QFileDialog& open) {
        shown = noteShown(open, listed);
        open.reject();
    });
    QCOMPARE(error, cdlCancel);
    QCOMPARE(shown.title, QStringLiteral("ファイルを開く"));
    QCOMPARE(shown.directory, pictures);
    QCOMPARE(shown.filterTexts, (QStringList{"BMP File (*.BMP;*.RLE)", "DIB File (*.DIB)", "All Files (*.*)"}));
    QCOMPARE(shown.selectedFilter, selected);
    QCOMPARE(shown.readOnlyText, QStringLiteral("読み取り専用(&R)"));
    QCOMPARE(shown.readOnly, flags == cdlOFNReadOnly);
    QCOMPARE(shown.defaultSuffix, QStringLiteral("BMP"));
    QCOMPARE(shown.parent, form->hWnd());
    QCOMPARE(shown.modality, Qt::WindowModal);
    QCOMPARE(shown.listed, listed);
    // A cancel changes nothing.
    QCOMPARE(dialog().fileName(), QString());
    QCOMPARE(dialog().flags(), flags);
    QCOMPARE(dialog().filterIndex(), filterIndex);
}

void CommonDialogs::realDialogTakesTheFileChosen_data()
{
    QTest::addColumn<QString>("typed");  // %1 stands for the pictures directory
    QTest::addColumn<int>("entry");      // the filter entry chosen, 1-based
    QTest::addColumn<bool>("clearReadOnly");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("chosen");  // in the pictures directory; empty: none
    QTest::newRow("name as listed") << "photo.bmp" << 1 << false << 0 << "photo.bmp";
    QTest::newRow("no extension typed, found in another case") << "PHOTO" << 1 << false << 0 << "photo.bmp";
    QTest::newRow("a name without a dot, as typed") << "readme" << 3 << false << 0 << "README";
    QTest::newRow("another entry, read-only cleared") << "old.DIB" << 2 << true << 0 << "old.DIB";
    QTest::newRow("a full path elsewhere") << "%1/sub/deep" << 1 << false << 0 << "sub/deep.bmp";
    QTest::newRow("a FIFO is no file") << "%1/pipe" << 3 << false << cdlInvalidFileName << "";
}

void CommonDialogs::realDialogTakesTheFileChosen()
{
    QFETCH(QString, typed);
    QFETCH(int, entry);
    QFETCH(bool, clearReadOnly);
    QFETCH(int, error);
    QFETCH(QString, chosen);
    QCOMPARE(mkfifo(QFile::encodeName(pictures + QStringLiteral("/pipe")).constData(), 0600), 0);
    setUpAsTheProgramDoes();
    const QStringList filters = fileDialogNameFilters(programFilter);
    bool openable = false;
    bool warned = false;
    const int result = showOpenDriven(dialog(), [&](QFileDialog& open) {
        open.selectNameFilter(filters.at(entry - 1));
        if (clearReadOnly)
            open.findChild<QCheckBox*>(QStringLiteral("readOnlyCheckBox"))->setChecked(false);
        open.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(inPictures(typed));
        // Qt's "file not found" box would wait for a user: answer it, and fail.
        QTimer::singleShot(0, &open, [&warned] {
            if (QWidget* box = QApplication::activeModalWidget(); box && !qobject_cast<QFileDialog*>(box)) {
                warned = true;
                box->close();
            }
        });
        QPushButton* openButton =
            open.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open);
        openable = openButton->isEnabled();
        openButton->click();
        if (open.isVisible())
            open.reject();
    });
    QVERIFY(openable);
    QVERIFY(!warned);
    QCOMPARE(result, error);
    QCOMPARE(dialog().fileName(), chosen.isEmpty() ? QString() : pictures + QLatin1Char('/') + chosen);
    QCOMPARE(dialog().filterIndex(), chosen.isEmpty() ? 1 : entry);
    QCOMPARE(dialog().flags(), chosen.isEmpty() || !clearReadOnly ? cdlOFNReadOnly : 0);
}

void CommonDialogs::realDialogStartsInTheCurrentDirectory_data()
{
    QTest::addColumn<QString>("initDir");  // %1 stands for the pictures directory
    QTest::newRow("no directory") << "";
    QTest::newRow("a missing directory") << "%1/gone";
    QTest::newRow("a file, not a directory") << "%1/photo.bmp";
}

void CommonDialogs::realDialogStartsInTheCurrentDirectory()
{
    QFETCH(QString, initDir);
    setUpAsTheProgramDoes();
    dialog().setInitDir(inPictures(initDir));
    QString directory;
    (void)showOpenDriven(dialog(), [&](QFileDialog& open) {
        directory = open.directory().absolutePath();
        open.reject();
    });
    QCOMPARE(directory, QDir::currentPath());
}

// The detail view's columns and the places on the left (their names in
// Japanese) show their texts whole.
void CommonDialogs::listsShowWholeTexts()
{
    // Sizes that print wider than Qt's sample "128.88 GB"; sparse files.
    for (const auto& [name, size] :
         {std::pair{"small.bmp", 57'000}, {"wide.bmp", 999'999}, {"large.bmp", 123'456'789}}) {
        QFile file(pictures + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    }
    setUpAsTheProgramDoes();
    dialog().setFilterIndex(3);
    int listed = 0;
    QStringList cut;
    int placesNeed = 0;
    int placesHave = 0;
    (void)showOpenDriven(dialog(), [&](QFileDialog& open) {
        open.setViewMode(QFileDialog::Detail);
        const auto* view = open.findChild<QTreeView*>(QStringLiteral("treeView"));
        // The directory is read in the background and the columns fitted to it.
        const auto rows = [view] { return view->model()->rowCount(view->rootIndex()); };
        (void)QTest::qWaitFor([&] { return rows() == 9 && cutTexts(*view).isEmpty(); }, 5000);
        listed = rows();
        cut = cutTexts(*view);
        const auto* places = open.findChild<QListView*>(QStringLiteral("sidebar"));
        placesNeed = places->sizeHintForColumn(0);
        placesHave = places->viewport()->width();
        open.reject();
    });
    QCOMPARE(listed, 9);  // eight files and the subdirectory
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("cut: ") + cut.join(QStringLiteral(", "))));
    QVERIFY2(placesNeed > 0 && placesNeed <= placesHave,
             qPrintable(QStringLiteral("the places need %1 pixels, have %2").arg(placesNeed).arg(placesHave)));
}

void CommonDialogs::qtsOwnTextsAreJapanese_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QByteArray>("context");  // Qt's translation context of the text
    QTest::addColumn<QString>("english");
    QTest::newRow("look in") << "lookInLabel" << QByteArray("QFileDialog") << "Look in:";
    QTest::newRow("file name") << "fileNameLabel" << QByteArray("QFileDialog") << "File &name:";
    QTest::newRow("files of type") << "fileTypeLabel" << QByteArray("QFileDialog") << "Files of type:";
    QTest::newRow("open") << "Open" << QByteArray("QFileDialog") << "&Open";
    QTest::newRow("cancel") << "Cancel" << QByteArray("QPlatformTheme") << "Cancel";
    QTest::newRow("size column") << "column 1" << QByteArray("QFileSystemModel") << "Size";
}

void CommonDialogs::qtsOwnTextsAreJapanese()
{
    QFETCH(QString, part);
    QFETCH(QByteArray, context);
    QFETCH(QString, english);
    const QString japanese = qtJapanese(context.constData(), english);
    QVERIFY2(!japanese.isEmpty() && japanese != english, "Qt's translation has it in Japanese");
    setUpAsTheProgramDoes();
    QString shown;
    (void)showOpenDriven(dialog(), [&](QFileDialog& open) {
        shown = partText(open, part);
        open.reject();
    });
    QCOMPARE(shown, japanese);
}

// A language Qt has no translation for takes the one loaded before away.
void CommonDialogs::withoutTheTranslationQtsTextsStayEnglish()
{
    QVERIFY(!loadQtTranslations(QStringLiteral("zz")));
    // The form takes the change of language before the dialog opens, not while it is up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    setUpAsTheProgramDoes();
    QStringList shown;
    (void)showOpenDriven(dialog(), [&](QFileDialog& open) {
        shown << partText(open, QStringLiteral("lookInLabel")) << partText(open, QStringLiteral("Open"));
        open.reject();
    });
    QCOMPARE(shown, (QStringList{"Look in:", "&Open"}));
}

QTEST_MAIN(CommonDialogs)
#include "tst_commondialog.moc"
