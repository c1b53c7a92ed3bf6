#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>
#include <optional>

namespace korv::indicators {

// The texts of the status bar's indicators. `compact` is the short form the user can choose,
// which drops the words after the figures.

// A free-space figure in KB: "1023 KB", "1.5 MB", "1 GB". The tenth is cut off, never rounded,
// so the figure never claims more room than there is.
QString FreeSpaceText(quint64 kb, bool compact);

// Memory in use, in whole percent: "75% RAM used".
QString MemoryText(int percentInUse, bool compact);
// The percentage of physical memory in use, from the text of /proc/meminfo: MemTotal less
// MemAvailable (what can be had without swapping, the counterpart of available physical memory),
// rounded to the nearest percent. Nothing when either line is missing or the total is 0.
std::optional<int> MemoryInUsePercent(const QByteArray &meminfo);
std::optional<int> MemoryInUsePercent();

// The number of objects: " 12 objects", or " 3 selected" once two or more are selected.
QString ObjectsText(int items, int selected, bool compact);

// A selection-size text as the panel keeps it, shown after a space; empty stays empty.
QString SizeText(const QString &panelText);

// The moment in the user locale's date ("%x") and time ("%X") representations; empty when the
// conversion fails.
QString DateText(std::time_t when);
QString TimeText(std::time_t when);

} // namespace korv::indicators
