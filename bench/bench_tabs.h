#pragma once

// korvane-bench tabs DIR1 DIR2 [RUNS]: the real panel with two tabs on DIR1 and DIR2 (offscreen),
// an item near the end of each focused. Times each switch to the other tab (32878) until its
// folder is listed with its item focused again, against `ls -l` on the folder switched to, the
// median of RUNS (5) switches each way, the tools taking turns. Then ten tabs on folders of 1,000
// files made in a temporary folder: the growth of VmRSS over one tab.
int benchTabs(int argc, char **argv);
