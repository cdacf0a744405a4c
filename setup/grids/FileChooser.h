#pragma once
// The file chooser of the set-up program (a warning sound, a user photo, a map picture) and
// the folder chooser of the export tools. FileChooserState holds the decisions; Form_OpenFile
// is the thin dialog over a folder tree and a file list.
#include "common/notify/WarningSound.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>

class QFileSystemModel;
class QLineEdit;
class QListView;
class QTreeView;

namespace setup::grids {

class FileChooserState {
public:
    // patterns: several separated by ";" ("*.bmp;*.jpg").
    void GetFileSelect(QString* callerText, const QString& startFolder, const QString& patterns);
    // A click in the file list: the folder, one separator, the file name.
    void FileClicked(const QString& folder, const QString& fileName);
    // OK gives the caller the chosen path (empty without a click); Cancel empties the caller's
    // text; closing otherwise empties it only when nothing was chosen.
    void Ok();
    void Cancel();
    void Closed();

    const QString& chosen() const { return chosen_; }
    const QString& startFolder() const { return startFolder_; }
    const QStringList& nameFilters() const { return filters_; }

private:
    QString* caller_ = nullptr;
    QString chosen_;
    QString startFolder_;
    QStringList filters_;
};

class Form_OpenFile : public QDialog {
    Q_OBJECT
public:
    explicit Form_OpenFile(QWidget* owner = nullptr);
    void GetFileSelect(QString* callerText, const QString& startFolder, const QString& patterns);
    FileChooserState& state() { return state_; }

protected:
    void done(int result) override;

private:
    FileChooserState state_;
    QFileSystemModel* folders_ = nullptr;
    QFileSystemModel* files_ = nullptr;
    QTreeView* folderList_ = nullptr;
    QListView* fileList_ = nullptr;
    QLineEdit* name_ = nullptr;
    bool answered_ = false;
};

// The folder chooser: the chosen folder's full path, or empty when cancelled.
QString OpenDirectoryTV(const QString& title, QWidget* owner);

// A warning sound is played only when the path names a file (not a folder, not nothing),
// on the warning-sound output (in the background).
bool CanPlaySound(const std::filesystem::path& path);
void PlaySound(const std::filesystem::path& path, common::notify::WarningSound& output);

} // namespace setup::grids
