#pragma once

// korvane-bench find [--names] [--ignore-case] [--engine] DIR WORD|MASK [RUNS]: the real finder window
// (offscreen, limit 1,000,000) searches DIR for WORD inside the files (or, with --names, for file
// names matching MASK) until its summary shows with every item listed. Each run takes turns with
// `grep -rl WORD DIR` (`grep -rli` ignoring case) or `find DIR -name MASK`, and the files found
// must be the same. Prints the medians and the longest gap of a 10 ms timer on the window's
// thread during our runs: how long the window would not have answered. --engine times the search
// alone on the calling thread, without the window and its list.
int benchFind(int argc, char **argv);

// korvane-bench mkfindtree DIR WORD [FILES] [FOLDERS]: FILES (20,000) UTF-8 text files of 1 to
// 8 KiB over FOLDERS (200) folders; about one in twenty holds WORD, once or a few times.
int makeFindTree(int argc, char **argv);

// korvane-bench mknametree DIR [ENTRIES] [FOLDERS]: ENTRIES (200,000) empty files named
// "fileN.txt" or "fileN.dat" over FOLDERS (2,000) folders.
int makeNameTree(int argc, char **argv);

// korvane-bench mkhittree DIR WORD [ITEMS]: files of lines that each hold WORD, ITEMS (1,000,000)
// occurrences in all, for the list's stall with that many items.
int makeHitTree(int argc, char **argv);
