#pragma once

#include "panel/favitem.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace korv {

class ViewFrame;

// The folder chooser of the favorites dialogs: a directory chooser starting at `start`. Nothing
// when the user cancelled.
using FolderChooser = std::function<std::optional<PIDL>(QWidget *parent, const std::optional<PIDL> &start)>;
std::optional<PIDL> ChooseFolder(QWidget *parent, const std::optional<PIDL> &start);
// Replaced by tests; by default ChooseFolder.
void SetFolderChooser(FolderChooser chooser);

// Modify Favorite Item (935), or Create Favorite Item: a caption and the folders for the active
// and the passive panel.
class CDlgEditFavItem : public QDialog
{
    Q_OBJECT

public:
    CDlgEditFavItem(FavItem &item, bool create, ViewFrame *panel, QWidget *parent = nullptr);

    QLineEdit *LabelBox() const { return m_label; }
    QLineEdit *FolderBox(int which) const { return which == 1 ? m_first : m_second; }
    // Browse (1312 / 1314) and clear (1315 / 1316) for the first (1) or second (0) folder.
    void Browse(int which);
    void Clear(int which);
    // OK: false (after telling the user) while a folder box holds no usable folder.
    bool TryAccept();

    void accept() override;

private:
    void showFolder(int which);
    QString displayText(const PIDL &folder) const;

    FavItem &m_item;
    std::optional<PIDL> m_folders[2]; // [0] second, [1] first
    ViewFrame *m_panel;
    QLineEdit *m_label = nullptr;
    QLineEdit *m_first = nullptr;
    QLineEdit *m_second = nullptr;
};

// Organize Favorites (917): the favorites as rows, edited on copies; OK hands them back.
class DlgOrganizeFav : public QDialog
{
    Q_OBJECT

public:
    using TextOf = std::function<QString(const FavItem &)>;
    DlgOrganizeFav(const QList<FavItem> &favorites, TextOf textOf, ViewFrame *panel, QWidget *parent = nullptr);

    QList<FavItem> Favorites() const { return m_rows; }
    QListWidget *List() const { return m_list; }

    // The buttons: Modify (1309), Delete (1154), Delete All (1155), the spin (1153), New (1317).
    void Modify();
    void Delete();
    void DeleteAll();
    void Move(bool up);
    void New();
    // How the Modify dialog is run (a seam for tests; by default modally).
    void SetEditRunner(std::function<int(CDlgEditFavItem &)> run) { m_runEdit = std::move(run); }

private:
    void refresh(int select);
    void updateButtons();
    int runEdit(FavItem &item, bool create);

    QList<FavItem> m_rows;
    TextOf m_textOf;
    ViewFrame *m_panel;
    QListWidget *m_list = nullptr;
    QPushButton *m_modify = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_deleteAll = nullptr;
    QSpinBox *m_spin = nullptr;
    std::function<int(CDlgEditFavItem &)> m_runEdit;
};

} // namespace korv
