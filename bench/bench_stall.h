#pragma once

// korvane-bench stall DIR [FILES] [RUNS]: the real panel (ViewFrame) shows DIR under the offscreen
// platform while another process makes FILES (50,000) empty files in it and then removes them
// again. A 10 ms timer on the panel's thread measures the longest gap between its ticks: how long
// the window would not have answered. Each phase ends once the panel shows the folder as it is
// and a second more has passed without work; RUNS (3) rounds, each after 3 s of the timer alone
// (the longest gap the machine's load causes by itself).
int benchStall(int argc, char **argv);

// korvane-bench rmfiles DIR N: removes what "mkfiles DIR N" made, except the subfolder.
int removeFlatFolder(int argc, char **argv);
