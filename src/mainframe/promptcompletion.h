#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace korv {

class PathCompleter;
class PromptBox;

// Completes the word under the caret of the command prompt from the folder it names, relative to
// the active panel's folder unless it is an absolute path. Folders are listed only once the user
// types (on a thread of their own), and the chosen entry goes in quoted for the prompt's shell, so
// a completed name can never change the command.
class PromptCompletion : public QObject
{
    Q_OBJECT

public:
    PromptCompletion(PromptBox &box, std::function<QString()> folder);

    // Tab: takes the highlighted completion (else the first) while the list shows; false otherwise.
    bool AcceptVisible();
    bool IsVisible() const;
    PathCompleter &Completer() const { return *m_completer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The word before the caret, its start and the absolute path it stands for; false when the
    // word is not one that completes (quoted, a variable, empty).
    bool currentWord(int *start, QString *word, QString *full) const;
    void textEdited();
    void listed(const QString &folder);
    void choose(const QString &fullPath);

    PromptBox &m_box;
    std::function<QString()> m_folder;
    PathCompleter *m_completer = nullptr;
};

} // namespace korv
