#pragma once

#include <QDialog>
#include <QList>

class QTreeWidget;
class QTreeWidgetItem;
class QMenu;

namespace korv {

class CHistComboBox;

// Go to Folder (dialog 902): the special folders of the system and a box for a typed folder or
// command with its history `GoToFolderMRU`. The special folders the user hid are handed in and out
// as numbers; the caller keeps them.
class DlgBrowseFolder : public QDialog
{
    Q_OBJECT

public:
    DlgBrowseFolder(const QString &text, const QList<quint32> &hidden, QWidget *parent = nullptr);

    // The box's text, with a trailing slash taken off (a root stays "/").
    QString Text() const;
    void SetText(const QString &text);
    QList<quint32> Hidden() const { return m_hidden; }
    // Where relative names start (the panel's folder).
    void SetBaseFolder(const QString &folder) { m_base = folder; }
    // The folder the panel is confined to: the special folders and the completion offer only what
    // lies under it. Empty: no limit.
    void SetRoot(const QString &root);

    // The special folders shown, by number, in their order; the selected one's number or -1.
    QList<int> ShownFolders() const;
    int SelectedFolder() const;
    void SelectFolder(int csidl);

    // The list's context menu for the row of `csidl` (-1: no row). The caller owns it.
    QMenu *BuildContextMenu(int csidl);
    // The context menu's actions.
    void Hide(int csidl);
    void Unhide(int csidl);
    void UnhideAll();

    CHistComboBox *Combo() const { return m_combo; }
    QTreeWidget *List() const { return m_list; }

    // OK: the text goes into the history.
    void accept() override;

Q_SIGNALS:
    // The hidden special folders changed.
    void hiddenChanged(const QList<quint32> &hidden);

private:
    void fill(int select);
    void selectMatching(const QString &text);
    void onSelectionChanged();
    void onContextMenu(const QPoint &pos);

    QTreeWidget *m_list = nullptr;
    CHistComboBox *m_combo = nullptr;
    QList<quint32> m_hidden;
    QString m_base;
    QString m_root;
    bool m_filling = false;
};

} // namespace korv
