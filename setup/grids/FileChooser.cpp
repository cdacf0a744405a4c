/*
 * A modal file picker and two small helpers. FileChooserState holds a pointer to the caller's
 * QString, the start folder, the name filters and the chosen path, and decides what the caller's
 * text becomes on OK, on Cancel, or on a close without either. Form_OpenFile shows a folder tree
 * and a file list over two file-system models and feeds clicks into that state. GetFileSelect sets
 * the filters and the folder, so it has to run before the dialog is shown. OpenDirectoryTV picks a
 * folder, and PlaySound plays a file only when it exists as a regular file.
 */
#include "setup/grids/FileChooser.h"

#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace setup::grids {

using Module_PublicFunction::GetLangText;

void FileChooserState::GetFileSelect(QString* callerText, const QString& startFolder, const QString& patterns)
{
    caller_ = callerText;
    startFolder_ = startFolder;
    // Example: "*.wav;;*.mp3" yields the two filters "*.wav" and "*.mp3", because the empty piece
    // is dropped.
    filters_ = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void FileChooserState::FileClicked(const QString& folder, const QString& fileName)
{
    // Example: folder "/snd" with "a.wav" gives "/snd/a.wav", and folder "/" gives "/a.wav", with
    // no doubled slash.
    chosen_ = folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
}

void FileChooserState::Ok()
{
    // OK copies chosen_ even when no file was clicked, so the caller's text can become empty.
    if (caller_ != nullptr)
        *caller_ = chosen_;
}

void FileChooserState::Cancel()
{
    if (caller_ != nullptr)
        caller_->clear();
}

void FileChooserState::Closed()
{
    // A close without OK or Cancel keeps the caller's text once a file was clicked, and clears it
    // otherwise.
    if (caller_ != nullptr && chosen_.isEmpty())
        caller_->clear();
}

Form_OpenFile::Form_OpenFile(QWidget* owner)
    : QDialog(owner)
    , folders_(new QFileSystemModel(this))
    , files_(new QFileSystemModel(this))
    , folderList_(new QTreeView(this))
    , fileList_(new QListView(this))
    , name_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Select a File."));
    setModal(true);
    folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // An empty root path lets the folder model cover the whole file system.
    folders_->setRootPath(QString());
    files_->setFilter(QDir::Files);
    // With filter disabling off, files that don't match are hidden rather than greyed out.
    files_->setNameFilterDisables(false);
    folderList_->setModel(folders_);
    // Only the first column (the name) stays visible in the tree.
    for (int c = 1; c < folders_->columnCount(); ++c)
        folderList_->hideColumn(c);
    fileList_->setModel(files_);
    // The name box only displays the chosen path; it is filled from clicks, never typed into.
    name_->setEnabled(false);

    auto* ok = new QPushButton(GetLangText(755), this);
    auto* cancel = new QPushButton(GetLangText(475), this);
    auto* lists = new QHBoxLayout;
    lists->addWidget(folderList_);
    lists->addWidget(fileList_);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(GetLangText(525), this));
    nameRow->addWidget(name_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(nameRow);
    layout->addLayout(buttons);

    connect(folderList_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        const QString folder = folders_->filePath(index);
        // The file model is re-rooted at the clicked folder, and the list shows that root.
        fileList_->setRootIndex(files_->setRootPath(folder));
    });
    connect(fileList_, &QListView::clicked, this, [this](const QModelIndex& index) {
        state_.FileClicked(files_->rootPath(), files_->fileName(index));
        name_->setText(state_.chosen());
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        state_.Ok();
        // answered_ is set before accept() so that done() does not also run Closed().
        answered_ = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        state_.Cancel();
        answered_ = true;
        reject();
    });
}

void Form_OpenFile::GetFileSelect(QString* callerText, const QString& startFolder, const QString& patterns)
{
    state_.GetFileSelect(callerText, startFolder, patterns);
    files_->setNameFilters(state_.nameFilters());
    // A missing start folder is logged, but the dialog still points its views at it.
    if (!QDir(startFolder).exists())
        Module_Log::LogError("Form_OpenFile - GetFileSelect", "no folder " + startFolder.toStdString());
    folderList_->setCurrentIndex(folders_->index(startFolder));
    fileList_->setRootIndex(files_->setRootPath(startFolder));
}

void Form_OpenFile::done(int result)
{
    // Closing by the window button or Escape reaches done() with answered_ false, which runs
    // Closed(). The reset lets the same dialog be answered again.
    if (!answered_)
        state_.Closed();
    answered_ = false;
    QDialog::done(result);
}

QString OpenDirectoryTV(const QString& title, QWidget* owner)
{
    // QFileDialog returns an empty string when the user cancels.
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
}

bool CanPlaySound(const std::filesystem::path& path)
{
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path return false instead of throwing.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

void PlaySound(const std::filesystem::path& path, common::notify::WarningSound& output)
{
    if (!CanPlaySound(path)) {
        // An empty path is ignored silently; only a named file that is not there is logged.
        if (!path.empty())
            Module_Log::LogError("Module_PublicFunction - PlaySound", "no sound file " + path.string());
        return;
    }
    output.play(path.string());
}

} // namespace setup::grids
