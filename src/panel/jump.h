#pragma once

#include "mainframe/histcombo.h"
#include "panel/panelpart.h"

#include <QPointer>

#include <functional>

namespace korv {

// A Jump text taken apart: the folder to go to and the filter typed after it.
struct JumpText
{
    QString folder; // absolute, cleaned; empty when the text names no folder at all
    QString filter; // "" none, "#..." the panel filter, anything else the quick filter
};

// Expands "~" and $NAME, makes a relative path start at `baseFolder`, and when the result is not
// an existing folder takes a last component holding "*" or "#" as the filter.
JumpText SplitJumpText(const QString &text, const QString &baseFolder);

// The box laid over the title's path while Jump runs. Esc closes the open list, else the box; Enter
// asks the owner to resolve the text; losing the focus closes it.
class CJumpCB : public CHistComboBox
{
    Q_OBJECT

public:
    explicit CJumpCB(QWidget *parent = nullptr);
    // Set while the box itself opens a question: the focus leaves, but the box stays.
    void SetAsking(bool asking) { m_asking = asking; }

Q_SIGNALS:
    void enterPressed();
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool handleKey(QKeyEvent *key);
    void focusLost(Qt::FocusReason reason);

    bool m_asking = false;
};

// Jump (38114): the path of the title made editable; the typed folder (and filter) is shown.
class JumpPart : public PanelPart
{
public:
    static constexpr int kCommand = 38114;
    static constexpr int kControlId = 59427;

    explicit JumpPart(ViewFrame &panel);
    ~JumpPart() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, CmdState &state) override;

    // Opens the box over the title unless the policy is on; any open box is closed first.
    void Open();
    void Close();
    bool IsOpen() const { return m_box != nullptr; }
    CJumpCB *Box() const { return m_box; }

    // Carries the text out: the filters are applied first, then the folder is shown. False when
    // the text does not name a folder that can be shown.
    bool Resolve(const QString &text);
    // Enter in the box.
    void Enter();

    // The error sound (a seam for tests).
    void SetBeeper(std::function<void()> beep) { m_beep = std::move(beep); }

private:
    void askClear();

    QPointer<CJumpCB> m_box;
    std::function<void()> m_beep;
    bool m_closing = false;
};

} // namespace korv
