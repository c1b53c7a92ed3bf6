#pragma once

#include "mainframe/resizingdialog.h"

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace korv {

class AppOpts;

// The welcome screens: the texts 501 to 598 of the string table of the form "id-text". A text that
// is missing, empty or begins with '#' is not a screen.
struct WelcomeScreens
{
    static constexpr int kFirst = 501;
    static constexpr int kLast = 598;

    // The text of a number; the string table unless a test gives its own.
    std::function<QString(int)> textOf;

    // The screen's text, or nothing when the number is not a screen.
    std::optional<QString> ScreenText(int number) const;
    // The screen shown by Next (`forward`) or Prev from `last` (LastWelcomeMsg): the numbers after
    // (before) it in turn, wrapping once at the ends of the range. Nothing when there is no screen.
    std::optional<int> Find(quint32 last, bool forward) const;
};

// Introducing Korvane (dialog 930): modal, resizable in height.
class DlgWelcome : public CResizingDialog
{
    Q_OBJECT

public:
    DlgWelcome(AppOpts &opts, FrameOpts &frame, QWidget *parent = nullptr,
               std::function<QString(int)> textOf = {});

    void Next();
    void Prev();
    QString Text() const;
    QPushButton *PrevButton() const { return m_prev; }
    QPushButton *NextButton() const { return m_next; }

private:
    void showScreen(bool forward);

    AppOpts &m_opts;
    WelcomeScreens m_screens;
    QTextBrowser *m_text = nullptr;
    QPushButton *m_prev = nullptr;
    QPushButton *m_next = nullptr;
};

} // namespace korv
