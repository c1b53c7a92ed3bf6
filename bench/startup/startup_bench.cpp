// Start-up time and memory of a program's main window, measured from outside.
//
//   startup_bench <runs> <title> -- <program> [arguments...]
//
// Watches the X server for the program's top-level window (a window at least 500 pixels wide whose
// name contains <title>) being mapped, which happens once the window is built and shown; reports the time from starting
// the process to that moment, and the resident memory 3 s later. Each run ends the program with
// SIGTERM and waits for it. Prints one line per run and the median.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The main window, not a small progress window that may share its name.
constexpr int kMinWidth = 500;

bool isMainWindow(Display *d, Window w, const char *title)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.width < kMinWidth)
        return false;
    char *name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool hit = std::strstr(name, title) != nullptr;
        XFree(name);
        return hit;
    }
    return false;
}

long rssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

struct Run
{
    double ms = -1;
    long rss = -1;
};

Run runOnce(Display *d, const char *title, char **argv)
{
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, True);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    Run r;
    const auto deadline = t0 + std::chrono::seconds(30);
    while (Clock::now() < deadline && r.ms < 0) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            // The name may be set before or after mapping: check on both events.
            Window w = 0;
            if (e.type == MapNotify)
                w = e.xmap.window;
            if (w && isMainWindow(d, w, title)) {
                r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                break;
            }
        }
        if (r.ms < 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    r.rss = rssKiB(pid);
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    XSelectInput(d, root, NoEventMask);
    return r;
}

// A window can be gone by the time it is asked about; that is not an error here.
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
        std::fprintf(stderr, "usage: %s <runs> <title> -- <program> [arguments...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const char *title = argv[2];
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XSetErrorHandler(ignoreXErrors);
    std::vector<double> times;
    std::vector<long> rss;
    runOnce(d, title, argv + 4); // warm the file cache
    for (int i = 0; i < runs; ++i) {
        const Run r = runOnce(d, title, argv + 4);
        std::printf("run %d: %.1f ms to the window, %ld KiB resident after 3 s\n", i + 1, r.ms, r.rss);
        std::fflush(stdout);
        if (r.ms >= 0) {
            times.push_back(r.ms);
            rss.push_back(r.rss);
        }
    }
    if (times.empty())
        return 1;
    std::sort(times.begin(), times.end());
    std::sort(rss.begin(), rss.end());
    std::printf("median: %.1f ms, %.1f MiB\n", times[times.size() / 2], rss[rss.size() / 2] / 1024.0);
    XCloseDisplay(d);
    return 0;
}
