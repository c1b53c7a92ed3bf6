#pragma once

#include <functional>

class QWidget;

namespace korv {

// Help ids of the companion's own dialogs.
inline constexpr int kHelpAnotherInstance = 940;
inline constexpr int kHelpSystemInformation = 38802;
inline constexpr int kHelpYesNoToAll = 39995;
inline constexpr int kHelpProgress = 39996;
// The main window's help id.
inline constexpr int kHelpMainWindow = 100;

// The help service: whoever shows help pages (the application) sets the handler; windows of every
// subsystem ask it with their help id. Without a handler there is no help, and callers keep their
// Help buttons disabled.
using HelpHandler = std::function<void(QWidget *from, int helpId)>;
void SetHelpHandler(HelpHandler handler);
bool HasHelp();
// Asks for the page of `helpId`; false when there is no help at all.
bool CSHtmlHelp(QWidget *from, int helpId);

// A window's help id; F1 looks it up from the focused widget through its parents and owners.
void SetHelpId(QWidget *window, int helpId);
// The first help id found from `widget` up the window chain, else 0.
int HelpIdOf(const QWidget *widget);

} // namespace korv
