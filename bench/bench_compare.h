#pragma once

// korvane-bench compare [--contents] A B: the folder comparison of A against B and of B against A,
// each reporting every difference in the whole tree (by time and size; with --contents, by size
// and then byte for byte, as diff -rq does), against rsync -rn --itemize-changes and diff -rq.
int benchCompare(int argc, char **argv);

// korvane-bench diff F1 F2: the byte comparison of two files up to their first difference.
int benchDiff(int argc, char **argv);

// korvane-bench syncplan SOURCE DEST: the synchronization plan (every option on, everything
// selected) of DEST from SOURCE, without carrying it out.
int benchSyncPlan(int argc, char **argv);
