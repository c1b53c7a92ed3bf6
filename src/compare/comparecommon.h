#pragma once

#include "companion/fileop/syncplan.h"

#include <QString>

#include <functional>

#include <memory>

class QBoxLayout;
class QCheckBox;
class QDialog;
class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

namespace korv {

class AppOpts;
class ViewFrame;
struct FileOpData;

// The text of a folder field: its path, with the file system's type in brackets when known.
QString FolderFieldText(const QString &path);

// Asks 2044 with `verb` when both folders are one; false when the user answers No.
bool ConfirmSameFolders(QWidget *owner, const QString &active, const QString &passive, const QString &verb);

// Asks 2013 when either panel lists through a filter; false when the user answers No.
bool ConfirmFilters(QWidget *owner, const ViewFrame *active, const ViewFrame *passive);

// Quick-views one file over a parent window, with the keys that were held (Quick View's entry by
// path, which the program gives the synchronization's preview).
using ViewFileFn = std::function<void(QWidget *parent, const QString &path, Qt::KeyboardModifiers modifiers)>;

// Gives `dialog` its help page: for F1, and a Help button (disabled while the program shows no
// help) for the caller to place.
QPushButton *MakeHelpButton(QWidget *dialog, int helpId);

// The synchronization dialogs' buttons: "Preview..." (the default, which accepts `dialog`; given
// back in `preview`), Help and Cancel.
QDialogButtonBox *MakePreviewButtons(QDialog *dialog, int helpId, QPushButton **preview);

// A typed path without the blanks and quotes round it.
QString RemoveWhiteSpacesAndQuotes(const QString &text);

// The selection line of the synchronization dialogs: "File:" or "Folder:" and the name, "%d
// objects", or "Nothing selected!" with `preview` disabled.
// A box with its seconds field (0 to `max`) and their unit, as one line at the end of `layout`;
// the unit's label belongs to `labelParent`.
void AddSecondsRow(QBoxLayout *layout, QWidget *labelParent, QCheckBox *check, QSpinBox *spin, int max);

void ShowSelectionLine(const ViewFrame &active, QLabel *label, QLineEdit *line, QPushButton *preview);

// The selection line's label and read-only field (c1218, c1297), as a row of `fields`.
void AddSelectionRow(QWidget *dialog, QFormLayout *fields, QLabel **label, QLineEdit **line);

// A read-only field c<id> showing a folder as FolderFieldText does, as a row of `fields`.
void AddFolderRow(QWidget *dialog, QFormLayout *fields, int id, const QString &label, const QString &path);

// A synchronization request (operation 7) from the active panel's folder `source` into `dest`
// with the confirmed steps.
std::unique_ptr<FileOpData> NewSyncRequest(ViewFrame &active, const QString &source, const QString &dest,
                                           QList<SyncItem> items);

// The seconds of "Ignore time differences less than", as stored: at most 9.
int ClampToleranceSecs(qint64 value);

} // namespace korv
