#pragma once

// korvane-bench split FILE DIR [BYTES]: FILE cut into BYTES-sized segments (100 MiB by default)
// in DIR, by the split engine alone.
int benchSplit(int argc, char **argv);

// korvane-bench merge FILE.001 DIR: the series joined again into DIR, by the merge engine alone.
int benchMerge(int argc, char **argv);

// korvane-bench listtext DIR FILE [RUNS]: the real panel under the offscreen platform lists DIR,
// and the List text of all its rows and columns with the header is saved to FILE; against
// `ls -l DIR >/dev/null`, the median of RUNS (5) of each, the tools taking turns. The text step
// (reading the view, building and saving the text) is reported on its own as well.
int benchListText(int argc, char **argv);
