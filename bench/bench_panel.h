#pragma once

// korvane-bench panel DIR [RUNS]: the real panel (ViewFrame) under the offscreen platform. Times
// BrowseTo(DIR) until the listing is complete, and entering DIR's first subfolder and going back
// up until that subfolder is focused again; against `ls -l DIR >/dev/null`, the median of RUNS
// (5) of each, the tools taking turns.
int benchPanel(int argc, char **argv);

// korvane-bench mkfiles DIR N: test data for it, N empty files and one subfolder "sub".
int makeFlatFolder(int argc, char **argv);
