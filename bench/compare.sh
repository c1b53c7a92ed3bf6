#!/usr/bin/env bash
# bench/compare.sh BENCH_BINARY [WORKDIR]: korvane-bench side by side with cp -a and rm -rf on the
# same data, warm cache. WORKDIR (default /tmp/korv-bench) must have room for about 2.5 GiB.
set -euo pipefail
bench=$(realpath "$1")
work=${2:-/tmp/korv-bench}
rm -rf "$work"; mkdir -p "$work"
cd "$work"

ms() { local s=$(date +%s%N); "$@" >/dev/null; echo $(( ($(date +%s%N) - s) / 1000000 )); }
warm() { tar cf - "$@" >/dev/null; }
row() { printf '%-34s %8s ms %8s ms  x%s\n' "$1" "$2" "$3" "$(awk -v a="$3" -v b="$2" 'BEGIN{printf "%.2f", (b>0)?a/b:0}')"; }

"$bench" mkfile big.bin $((1 << 30))
"$bench" mktree tree 20000 200
sync

printf '%-34s %11s %11s  %s\n' "" "standard" "korvane" "ratio"
for i in 1 2 3; do
  warm big.bin
  t_cp=$(ms cp -a big.bin cp-big.bin)
  t_k=$(ms "$bench" copy big.bin kdst)
  row "copy 1 GiB file (run $i)" "$t_cp" "$t_k"
  rm -f cp-big.bin kdst/big.bin; sync
done
for i in 1 2 3; do
  warm tree
  t_cp=$(ms cp -a tree cp-tree)
  t_k=$(ms "$bench" copy tree kdst)
  row "copy 20,000 files (run $i)" "$t_cp" "$t_k"
  # The copies are the data for the delete comparison.
  sync
  t_rm=$(ms rm -rf cp-tree)
  t_kd=$(ms "$bench" delete kdst/tree)
  row "delete 20,000 files (run $i)" "$t_rm" "$t_kd"
done
cp -a tree trash-me; sync
export XDG_DATA_HOME="$work/data"
t_kt=$(ms "$bench" delete --trash trash-me)
row "delete 20,000 files to the Trash" "-" "$t_kt"
cp -a tree move-me; mkdir -p moved; sync
t_mv=$(ms mv move-me moved/)
rm -rf moved; cp -a tree move-me; mkdir -p moved; sync
t_km=$(ms "$bench" move move-me moved)
row "move tree within a file system" "$t_mv" "$t_km"
cd /; rm -rf "$work"
