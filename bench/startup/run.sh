#!/usr/bin/env bash
# bench/startup/run.sh [runs]: start-up time and memory of korvane against an empty Qt main window,
# on one display in one run. Without a display, run it under: xvfb-run -a -s "-screen 0 1280x800x24"
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
runs=${1:-9}
build=${KORVANE_BENCH_BUILD:-$top/build/startup-bench}
korvane=${KORVANE_PROGRAM:-$top/build/release/src/app/korvane}
[ -x "$korvane" ] || "$top/scripts/build" "$top/build/release" Release korvane
cmake -S "$top/bench/startup" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
# Korvane runs with settings of its own, as on a second start (the first run writes them).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/run"
chmod 700 "$scratch/run"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/run
echo "== empty QMainWindow"
"$build/startup_bench" "$runs" EmptyMainWindow -- "$build/emptymain"
echo "== korvane /nosplash"
"$build/startup_bench" "$runs" Korvane -- "$korvane" /nosplash
# The splash window is on by default: the start as most users see it (the splash is narrower than
# the bench takes for a main window, so the time is still that of the main window).
echo "== korvane (splash)"
"$build/startup_bench" "$runs" Korvane -- "$korvane"
