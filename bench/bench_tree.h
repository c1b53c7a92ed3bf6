#pragma once

// korvane-bench tree DIR [RUNS]: the real folder bar under the offscreen platform with DIR as its
// root. Times expanding DIR's node until its subfolders are listed, sorted and shown, against
// `ls -l DIR >/dev/null`, the median of RUNS (5) of each, the tools taking turns; a 5 ms timer on
// the bar's thread reports the longest gap between its ticks meanwhile.
int benchTree(int argc, char **argv);

// korvane-bench mkdirs DIR N: test data for it, N empty subfolders.
int makeSubfolders(int argc, char **argv);
