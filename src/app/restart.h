#pragma once

#include <QString>

namespace korv {

// The restart keywords handed over at the very end of the process.
inline constexpr char kRestart[] = "Restart";
inline constexpr char kRestartElevated[] = "RestartElevated";
inline constexpr char kRestartNonElevated[] = "RestartNonElevated";
inline constexpr char kStoreOptions[] = "StoreOptions";
inline constexpr char kLoadOptions[] = "LoadOptions";

// Whether this system can start the program with administrator rights (pkexec is present).
bool CanElevate();
bool IsElevated();

// Carries out a restart keyword: for "StoreOptions <file>" and "LoadOptions <file>" first writes
// the settings to the file or reads the file into the settings (replacing them), then starts the
// program again, elevated or not as the keyword says. Returns false with a reason on failure.
bool RunRestartKeyword(const QString &keyword, QString *error);

// The settings half of "StoreOptions <file>" and "LoadOptions <file>": exports the settings to the
// file or replaces them with the file's. Returns false for other keywords or on failure.
bool ApplyOptionsKeyword(const QString &keyword, QString *error);

} // namespace korv
