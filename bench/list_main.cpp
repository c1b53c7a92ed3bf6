// korvane-bench-list: the "list" benchmark as a program of its own until it joins korvane-bench's
// dispatcher (korvane-bench list DIR).
#include "bench_list.h"

#include <cstring>

int main(int argc, char **argv)
{
    // Accepts both "korvane-bench-list DIR" and "korvane-bench-list list DIR".
    if (argc >= 2 && std::strcmp(argv[1], "list") == 0)
        return benchList(argc, argv);
    char name[] = "list";
    char *args[] = {argv[0], name, argc >= 2 ? argv[1] : nullptr, nullptr};
    return benchList(argc >= 2 ? 3 : 2, args);
}
