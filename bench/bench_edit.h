#pragma once

// korvane-bench edit FILE [RUNS] and korvane-bench mktext FILE MIB [LINE]
int benchEdit(int argc, char **argv);
int makeText(int argc, char **argv);
