#pragma once

// korvane-bench list DIR: binds DIR in the folder view's own model (file-system provider, details
// columns, sorted by name, folders first), waits until the listing is complete and sorted, and
// prints "listed N items in T ms, peak RSS M MiB (+D MiB above the empty view)".
int benchList(int argc, char **argv);
