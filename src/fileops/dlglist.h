#pragma once

#include "fileops/listtext.h"
#include "mainframe/resizingdialog.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace korv {

class FolderView;
class ListOpts;

// The List dialog: which rows and columns of a panel's details view become text, how, a preview,
// and where the text goes (the clipboard or a UTF-16 file).
class DlgList : public CResizingDialog
{
    Q_OBJECT

public:
    DlgList(FrameOpts &frame, ListOpts &opts, const FolderView &view, QWidget *parent = nullptr);

    // Test seam: the save dialog (returns the chosen path, empty for Cancel).
    void SetSaveChooser(std::function<QString(const QString &start)> choose) { m_choose = std::move(choose); }
    QString PreviewText() const;

    void accept() override;

private:
    void takeOptions();
    void rebuildPreview();
    bool save(const QString &path, const QString &text);

    ListOpts &m_opts;
    const FolderView &m_view;
    std::function<QString(const QString &)> m_choose;
    QCheckBox *m_header = nullptr;
    QComboBox *m_qualifier = nullptr;
    QComboBox *m_delimiter = nullptr;
    QRadioButton *m_selected = nullptr;
    QRadioButton *m_all = nullptr;
    QRadioButton *m_clipboard = nullptr;
    QRadioButton *m_file = nullptr;
    QCheckBox *m_limitName = nullptr;
    QSpinBox *m_nameLimit = nullptr;
    QListWidget *m_columns = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace korv
