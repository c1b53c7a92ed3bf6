#pragma once

#include "companion/shell/shellquote.h"
#include "mainframe/histcombo.h"

#include <QWidget>

#include <functional>

class QFrame;
class QToolBar;

namespace korv {

// The command prompt's box (control 1008): the "RunMRU" history, a look that tells whether it is
// being worked in, and a drop target that inserts the dropped objects' names at the caret line.
class PromptBox : public CHistComboBox
{
    Q_OBJECT

public:
    static constexpr int kControlId = 1008;

    // The form a drop inserts (menu items 2101 to 2107).
    enum class DropForm { Name, Path, TargetName, TargetPath };

    explicit PromptBox(QWidget *parent = nullptr);

    // Drawn as worked in (focused, or objects dragged over it) or in the bar's colour.
    void SetActiveLook(bool active);
    bool HasActiveLook() const { return m_activeLook; }

    // The quoting the line's shell reads.
    void SetShellFamily(ShellFamily family) { m_family = family; }
    ShellFamily Family() const { return m_family; }

    // Inserts `paths` (local objects) at character `position` in the form chosen; objects that are
    // gone are skipped silently, names the shell cannot take are skipped and listed in `skipped`.
    // Returns whether anything was inserted.
    bool InsertDropped(const QList<QByteArray> &paths, DropForm form, int position, QStringList *skipped);

    // The form for the keys held at a drop, or the right-button menu's choice (nothing: cancelled).
    static DropForm FormForKeys(Qt::KeyboardModifiers keys);
    // The right-button menu; `singleLink` adds the target items. Seam for tests: chooses for the user.
    using DropMenuChooser = std::function<int(const QList<int> &items)>;
    void SetDropMenuChooser(DropMenuChooser chooser) { m_chooser = std::move(chooser); }

    QString UndoText() const { return m_undo; }
    void SetUndoText(const QString &text) { m_undo = text; }

Q_SIGNALS:
    void focusEntered();
    void focusLeft();
    // Dropped objects whose names the shell cannot be given (the owner tells the user).
    void namesSkipped(const QStringList &names);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dragOver(const QPoint &pos);
    void endDrag();
    bool drop(class QDropEvent *event);
    int chooseFromMenu(bool singleLink, const QPoint &globalPos);

    QFrame *m_dropCaret = nullptr;
    bool m_activeLook = true;
    bool m_dragging = false;
    bool m_rightDrag = false;
    ShellFamily m_family = ShellFamily::Posix;
    QString m_undo;
    DropMenuChooser m_chooser;
};

// Pane 0 of the status bar: the prompt box and, right of it, the button box (39450) with its tool
// bar (1011) holding Execute and Clear, which post their commands to the main window.
class CmdPrompt : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kButtonBoxId = 39450;
    static constexpr int kToolBarId = 1011;

    explicit CmdPrompt(std::function<void(int)> postCommand, QWidget *parent = nullptr);

    PromptBox *Box() const { return m_box; }
    QToolBar *Buttons() const { return m_buttons; }
    QString Text() const;
    void SetText(const QString &text, int caret = -1);
    // The height the status bar must give the prompt.
    int MinimumBarHeight() const;
    // The status bar's font or palette changed.
    void ApplyBarLook();

protected:
    void changeEvent(QEvent *event) override;

private:
    PromptBox *m_box = nullptr;
    QFrame *m_buttonBox = nullptr;
    QToolBar *m_buttons = nullptr;
};

} // namespace korv
