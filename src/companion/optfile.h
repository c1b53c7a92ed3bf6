#pragma once

#include <QString>

class QWidget;

namespace korv {

// Option files (".opt") carry the settings between machines and users: the first line is
// kOptionFileHeader, the rest is the store's typed text format (regformat.h) with full key paths
// ("[Software\Pellamor\Korvane\Settings]"). Only keys at or under the application key may appear:
// an option file is outside input and must not write anywhere else in the store.
inline constexpr char kOptionFileHeader[] = "KORVANE-OPTIONS 1";

enum class ImportMode {
    Merge,    // the file's values are written over the store; values not in the file stay
    Replace,  // the application key is emptied first, so the store holds exactly the file's values
};

// Whether `path` is a readable, fully valid option file. Non-regular files (FIFOs, devices) and
// files over the size limit are refused without being read. Unless `quiet`, a refusal is explained
// in a warning box over `owner`. `error` (when given) receives the reason.
bool CheckImportFileFmtValid(QWidget *owner, const QString &path, bool quiet, QString *error = nullptr);

// Reads the whole file and, only when it is fully valid, writes it into the store and syncs.
// On any failure nothing is changed, false is returned and, unless `quiet`, a warning box says why.
bool DoImportOpts(QWidget *owner, const QString &path, bool quiet, ImportMode mode = ImportMode::Merge,
                  QString *error = nullptr);

// Syncs the store and writes every key and value under the application key to `path`, atomically.
// Importing the file again (Replace) restores every value with its type.
bool DoExportOpts(QWidget *owner, const QString &path, bool quiet, QString *error = nullptr);

} // namespace korv
