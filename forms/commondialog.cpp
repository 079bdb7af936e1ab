// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commondialog.h"

#include "platform/filesystem.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include <algorithm>

namespace {

FileDialogHandler* installedHandler = nullptr;

// The characters Qt takes in a filter's patterns, besides ASCII letters and
// digits; the space separates patterns there.
const QString qtPatternCharacters = QStringLiteral("_.,*?+#-[]@{}/!<>$%&=^~:");

// One pattern as Qt's filter takes it. "*.*" meant every file, also one
// without a dot; a character Qt cannot take would stop the whole filter
// matching, so it becomes a one-character wildcard.
QString qtPattern(const QString& pattern)
{
    if (pattern == QLatin1String("*.*"))
        return QStringLiteral("*");
    QString qt;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c.isHighSurrogate() && i + 1 < pattern.size() && pattern.at(i + 1).isLowSurrogate())
            ++i;
        const bool taken = (c.unicode() < 0x80 && c.isLetterOrNumber()) || qtPatternCharacters.contains(c);
        qt += taken ? c : QLatin1Char('?');
    }
    return qt;
}

QString nameFilter(const QString& description, const QString& patterns)
{
    QStringList qt;
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!pattern.trimmed().isEmpty())
            qt << qtPattern(pattern.trimmed());
    }
    if (qt.isEmpty())
        qt << QStringLiteral("*");
    // Qt takes the patterns from the last parentheses and, with its details
    // hidden, shows what comes before them.
    const QString shown = description.isEmpty() ? patterns : description;
    return shown + QStringLiteral(" (") + qt.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// FilterIndex counts from 1; one out of range selects the first entry.
qsizetype entryIndex(int filterIndex, qsizetype count)
{
    return filterIndex >= 1 && filterIndex <= count ? filterIndex - 1 : 0;
}

QString startDirectory(const QString& initDir)
{
    return !initDir.isEmpty() && QFileInfo(initDir).isDir() ? initDir : QDir::currentPath();
}

// Qt's dialog, except that a typed name is looked for as typed, then with the
// default extension, each without regard to case as the old file system
// matched names. Qt alone would only try it with the extension, spelled as
// typed, and report a file without a dot as not found.
class OpenFileDialog : public QFileDialog {
public:
    explicit OpenFileDialog(QWidget* owner) : QFileDialog(owner) { setOption(QFileDialog::DontUseNativeDialog); }

    // Qt sizes the detail view's columns once, to sample texts ("128.88 GB",
    // "mp3Folder") with no room for the cells' margins, so sizes such as
    // "55.66 KiB", type names and dates show cut. Each listing widens them to
    // what it shows, headings included, and gives the names what is left.
    void fitDetailColumns()
    {
        auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* model = view ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
        if (!model)
            return;
        connect(model, &QFileSystemModel::directoryLoaded, view, [view] { fitColumns(*view); });
    }

    // Qt makes its labels as tall as the font's line, but at a large font
    // the line centred in its label takes a row more ("Files of type:" at 14
    // pt), and the descenders in it are cut. Each label gets the height its
    // text and ink need, centred as it is drawn.
    void fitLabelsToTheirInk()
    {
        for (QLabel* label : findChildren<QLabel*>()) {
            const QFontMetrics metrics(label->font());
            const int below = std::max(metrics.descent(), metrics.tightBoundingRect(label->text()).bottom() + 1);
            const QRect centred = metrics.boundingRect(QRect(0, 0, label->sizeHint().width(), 1 << 20),
                                                       int(label->alignment()), label->text());
            const QMargins margins = label->contentsMargins();
            const int needed = std::max(2 * (metrics.ascent() + below) - metrics.height(),
                                        centred.height() + below - metrics.descent()) +
                               margins.top() + margins.bottom();
            if (needed > label->sizeHint().height())
                label->setMinimumHeight(needed);
        }
    }

    // Qt greys the Open button out for a typed name it cannot find its way;
    // one found ours may be opened all the same. Connected after Qt's own
    // check, so this has the last word.
    void followTypedNames()
    {
        auto* edit = fileNameEdit();
        if (!edit)
            return;
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            if (QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
                open && !typedFile(text).isEmpty())
                open->setEnabled(true);
        });
    }

protected:
    void accept() override
    {
        QLineEdit* edit = fileNameEdit();
        const QString found = edit ? typedFile(edit->text()) : QString();
        if (found.isEmpty()) {
            QFileDialog::accept();
            return;
        }
        // Qt would add the extension to a name without a dot once more.
        const QString suffix = defaultSuffix();
        setDefaultSuffix(QString());
        edit->setText(found);
        QFileDialog::accept();
        setDefaultSuffix(suffix);
    }

private:
    static void fitColumns(QTreeView& view)
    {
        QHeaderView& header = *view.header();
        const QAbstractItemView& cells = view;  // QTreeView hides its width of a column's cells
        const auto needed = [&](int column) {
            return std::max(cells.sizeHintForColumn(column), header.sectionSizeHint(column));
        };
        int others = 0;
        for (int column = 1; column < header.count(); ++column) {
            if (header.isSectionHidden(column))
                continue;
            header.resizeSection(column, std::max(needed(column), header.sectionSize(column)));
            others += header.sectionSize(column);
        }
        // The names take the room left, or what they need when that is more.
        header.resizeSection(0, std::max(needed(0), view.viewport()->width() - others));
    }

    [[nodiscard]] QLineEdit* fileNameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    // The existing entry (not a directory) the typed name stands for; empty
    // when there is none or the text is a list of quoted names.
    [[nodiscard]] QString typedFile(const QString& typed) const
    {
        if (typed.isEmpty() || typed.contains(QLatin1Char('"')))
            return {};
        const QFileInfo asTyped(directory().absoluteFilePath(typed));
        if (asTyped.isDir())
            return {};
        QStringList names{asTyped.fileName()};
        if (!defaultSuffix().isEmpty() && !asTyped.fileName().contains(QLatin1Char('.')))
            names << asTyped.fileName() + QLatin1Char('.') + defaultSuffix();
        for (const QString& name : std::as_const(names)) {
            const QString path = findFileIgnoringCase(asTyped.absolutePath(), name);
            if (const QFileInfo found(path); found.exists() && !found.isDir())
                return path;
        }
        return {};
    }
};

void configure(QFileDialog& dialog, const FileDialogRequest& request, const QStringList& filters)
{
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowModality(request.owner ? Qt::WindowModal : Qt::ApplicationModal);
    if (!request.dialogTitle.isEmpty())
        dialog.setWindowTitle(request.dialogTitle);
    dialog.setDirectory(startDirectory(request.initDir));
    dialog.setDefaultSuffix(request.defaultExt);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.at(entryIndex(request.filterIndex, filters.size())));
    }
}

// Qt's dialog has no read-only box: ours goes under the file type box.
QCheckBox* addReadOnlyBox(QFileDialog& dialog, bool checked)
{
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return nullptr;
    auto* box = new QCheckBox(QStringLiteral("読み取り専用(&R)"), &dialog);
    box->setObjectName(QStringLiteral("readOnlyCheckBox"));
    box->setChecked(checked);
    grid->addWidget(box, grid->rowCount(), 1);
    return box;
}

// The entry left selected, 1-based; 0 for none. With the patterns hidden Qt
// names it by the text it shows: ours up to the patterns' parentheses.
int chosenEntry(const QFileDialog& dialog, const QStringList& filters)
{
    const QString selected = dialog.selectedNameFilter();
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const QString& filter = filters.at(i);
        if (filter == selected || filter.left(filter.lastIndexOf(QLatin1String(" ("))) == selected)
            return int(i) + 1;
    }
    return 0;
}

FileDialogAnswer chosenFile(const QFileDialog& dialog, const QStringList& filters, const QCheckBox& readOnly,
                            FileDialogAnswer answer)
{
    answer.flags = readOnly.isChecked() ? answer.flags | cdlOFNReadOnly : answer.flags & ~cdlOFNReadOnly;
    if (const int chosen = chosenEntry(dialog, filters); chosen > 0)
        answer.filterIndex = chosen;
    // Reading a FIFO or a device would wait for ever, and the file may have gone meanwhile.
    const QFileInfo file(dialog.selectedFiles().value(0));
    if (!file.isFile()) {
        answer.error = cdlInvalidFileName;
        return answer;
    }
    answer.error = 0;
    answer.fileName = file.absoluteFilePath();
    return answer;
}

FileDialogAnswer showOpenDialog(const FileDialogRequest& request)
{
    FileDialogAnswer answer{cdlInitialization, QString(), request.flags, request.filterIndex};
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return answer;
    const QStringList filters = fileDialogNameFilters(request.filter);
    OpenFileDialog dialog(request.owner ? request.owner->window() : nullptr);
    configure(dialog, request, filters);
    dialog.followTypedNames();
    dialog.fitDetailColumns();
    dialog.fitLabelsToTheirInk();
    const QCheckBox* readOnly = addReadOnlyBox(dialog, request.flags & cdlOFNReadOnly);
    if (!readOnly)
        return answer;
    if (dialog.exec() != QDialog::Accepted) {
        answer.error = cdlCancel;
        return answer;
    }
    return chosenFile(dialog, filters, *readOnly, answer);
}

}  // namespace

void setFileDialogHandler(FileDialogHandler* handler)
{
    installedHandler = handler;
}

QStringList fileDialogNameFilters(const QString& filter)
{
    QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.last().isEmpty())
        parts.removeLast();
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << nameFilter(parts.at(i), parts.at(i + 1));
    return filters;
}

FileDialogAnswer RecordingFileDialogs::showOpen(const FileDialogRequest& request)
{
    shown.append(request);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return FileDialogAnswer{cdlCancel, QString(), request.flags, request.filterIndex};
}

CommonDialog::CommonDialog(const QString& name, QWidget* owner, QObject* parent) : QObject(parent)
{
    setObjectName(name);
    request_.owner = owner;
}

int CommonDialog::showOpen()
{
    const FileDialogAnswer answer = installedHandler ? installedHandler->showOpen(request_) : showOpenDialog(request_);
    if (answer.error == cdlCancel)
        return request_.cancelError ? cdlCancel : 0;
    if (answer.error != 0)
        return answer.error;
    fileName_ = answer.fileName;
    request_.flags = answer.flags;
    request_.filterIndex = answer.filterIndex;
    return 0;
}
