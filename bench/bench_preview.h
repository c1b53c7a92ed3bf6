#pragma once

// korvane-bench preview FILE [RUNS] and korvane-bench mkjpegs DIR N W H
int benchPreview(int argc, char **argv);
int makeJpegs(int argc, char **argv);
