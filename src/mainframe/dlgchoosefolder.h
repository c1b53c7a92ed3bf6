#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QSortFilterProxyModel;
class QTreeView;

namespace korv {

class NameOnlyIconProvider;

// A folder chooser confined to the folders under its roots: each root is the top of the tree (a
// box above it picks one when there are several), nothing above or beside it is shown, and a link
// leading out of every root is left out. Without roots the whole file system is offered.
//
// Folders are listed by Qt's file model on its own thread, with icons and types by kind alone, so
// no file is opened for its content.
class DlgChooseFolder : public QDialog
{
    Q_OBJECT

public:
    DlgChooseFolder(const QString &title, const QString &start, const QStringList &roots, QWidget *parent = nullptr);
    ~DlgChooseFolder() override;

    // The chosen folder: the highlighted one, else the top of the tree.
    QString Folder() const;
    // The roots resolved physically ("/" for none); the one the tree shows.
    QStringList Roots() const { return m_roots; }
    QString ShownRoot() const;
    void ShowRoot(int index);
    void SelectFolder(const QString &path);

    QTreeView *Tree() const { return m_tree; }

    // Runs the chooser modally; an empty text when it was cancelled.
    static QString Choose(QWidget *parent, const QString &title, const QString &start, const QStringList &roots);

private:
    class Filter;

    void updatePathLabel();
    void revealCurrent();

    QStringList m_roots;
    std::unique_ptr<NameOnlyIconProvider> m_icons;
    QFileSystemModel *m_model = nullptr;
    QSortFilterProxyModel *m_filter = nullptr;
    QComboBox *m_rootBox = nullptr;
    QTreeView *m_tree = nullptr;
    QLabel *m_path = nullptr;
    bool m_userMoved = false;
};

} // namespace korv
