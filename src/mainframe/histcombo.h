#pragma once

#include "companion/histlist.h"
#include "mainframe/pathcompleter.h"

#include <QComboBox>
#include <QPointer>

namespace korv {

// An editable drop-down box that knows whether its list is open, puts a confirmed list entry into
// its edit field (selected), tells its owner when that happened, and can complete file-system paths.
class CComboBox2 : public QComboBox
{
    Q_OBJECT

public:
    explicit CComboBox2(QWidget *parent = nullptr);

    bool IsDroppedDown() const { return m_dropped; }
    // Completes paths from the file system as the user types. While the completion list shows, Tab
    // takes the highlighted completion (else the first); Enter takes the highlighted one, or with
    // none closes the list and presses Enter in the box, so one press runs the text.
    void EnablePathCompletion(PathCompleter::Offer offer = PathCompleter::Offer::Everything);
    // Completion offers only what lies under `root` (empty: no limit).
    void SetCompletionRoot(const QString &root);
    PathCompleter *PathCompletion() const { return m_pathCompleter; }

    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    // Sent (queued) after a list entry was put into the edit field, so the owner can act on the choice.
    void editTextChosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A list entry was confirmed; returns false when the entry is not to be put into the edit field.
    virtual bool entryConfirmed(int index);
    // The text the edit field had when the list opened.
    QString TextBeforeDrop() const { return m_textBeforeDrop; }

private:
    void onActivated(int index);
    bool acceptCompletion();
    bool enterInCompletion();

    bool m_dropped = false;
    QString m_textBeforeDrop;
    QPointer<PathCompleter> m_pathCompleter;
};

// A box bound to a named history list: at most 15 entries, most recent first, kept in the store
// under the list's name.
class CHistComboBox : public CComboBox2
{
    Q_OBJECT

public:
    enum Option : quint32 {
        OfferClear = 1u << 0,      // a last entry "<Clear list...>" while the list is not empty
        HistFlag3 = 1u << 3,       // handed to the history list with each new entry
        HistFlag4 = 1u << 4,
        OwnerClears = 1u << 24,    // choosing "<Clear list...>" only tells the owner
        EnterOnChoice = 1u << 25,  // confirming an entry also presses Enter in the box
        DeleteRemoves = 1u << 26,  // Delete in the open list removes the highlighted entry
    };

    explicit CHistComboBox(QWidget *parent = nullptr);

    // Binds the box to the list `valueName`: loads it, fills the list and puts the most recent entry
    // into the edit field. Bits of `options` not listed above (5 among them) mean nothing and are
    // ignored.
    void Init(const QString &valueName, quint32 options);
    // The owner runs the text or its dialog's OK was pressed: the text becomes the most recent entry
    // and the list is stored.
    void Commit();

    const CSHistList &History() const { return m_history; }
    quint32 Options() const { return m_options; }
    static QString ClearEntryText();

Q_SIGNALS:
    // "<Clear list...>" was chosen and the owner clears (option 24).
    void clearRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool entryConfirmed(int index) override;

private:
    void fill();
    bool isClearEntry(int index) const;
    void clearHistory();
    void removeEntry(int index);

    CSHistList m_history;
    quint32 m_options = 0;
};

} // namespace korv
