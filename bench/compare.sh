#!/usr/bin/env bash
# bench/compare.sh BENCH_BINARY [WORKDIR] [RUNS]: korvane-bench side by side with cp -a and rm -rf
# on the same data, warm cache. WORKDIR (default /tmp/korv-bench) needs about 2.5 GiB.
#
# Each figure is the median of RUNS (default 5) runs. The two tools take turns going first, and
# everything is synced before each timed run, so neither pays for the other's write-back.
# The standard tools are timed from outside; korvane-bench by its own figure ("in T ms"), which
# leaves out the 70-130 ms it takes to load Qt before it starts. SECTIONS picks what to run
# (default: "big tree delete trash move"; "split merge" compare with split and cat; "edit" adds
# the editor; "compare contents diff" time the folder and file comparisons against rsync, diff -rq
# and cmp, "syncplan" prints the synchronization planner's time on the same trees, and "find" times
# the finder window against grep -rl and find -name; "resize" times Resize Images against mogrify).
set -euo pipefail
bench=$(realpath "$1")
work=${2:-/tmp/korv-bench}
runs=${3:-5}
rm -rf "$work"; mkdir -p "$work"
cd "$work"
export XDG_DATA_HOME="$work/data"

ms() {
  if [ "$1" = "$bench" ]; then "$@" | sed -n 's/.* in \([0-9]*\) ms$/\1/p'; return; fi
  local s=$(date +%s%N); "$@" >/dev/null; echo $(( ($(date +%s%N) - s) / 1000000 ))
}
sections=${SECTIONS:-big tree delete trash move}
want() { [[ " $sections " == *" $1 "* ]]; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
settle() { sync; sleep 1; }
row() {
  printf '%-36s %9s ms %9s ms   %s\n' "$1" "$2" "$3" \
    "$(awk -v a="$3" -v b="$2" 'BEGIN { if (b > 0) printf "x%.2f", a / b; else print "-" }')"
  # The single runs too, so the spread can be reported with the medians.
  printf '%-36s %s | %s\n' "  runs" "${std[*]:-}" "${ours[*]}"
}

{ want big || want split || want merge; } && "$bench" mkfile big.bin $((1 << 30))
{ want tree || want delete || want trash || want move; } && "$bench" mktree tree 20000 200
settle

# One timed run of the standard tool and of ours, in turns; prints "std ours". Each tool's output
# is removed (and synced) before the other runs, so the second never works beside the first's
# copy: on a loaded machine that alone made whichever went second up to three times slower.
pair() { # i std-cleanup std-cmd... -- ours-cleanup ours-cmd...
  local i=$1; shift
  local std=() ours=()
  while [ "$1" != "--" ]; do std+=("$1"); shift; done; shift
  ours=("$@")
  one() { local clean=$1; shift; local t=$(ms "$@"); eval "$clean"; settle; echo "$t"; }
  if (( i % 2 )); then
    local a=$(one "${std[@]}"); local b=$(one "${ours[@]}")
  else
    local b=$(one "${ours[@]}"); local a=$(one "${std[@]}")
  fi
  echo "$a $b"
}

printf '%-36s %12s %12s   %s\n' "" "standard" "korvane" "ratio"

if want big; then
std=(); ours=()
for i in $(seq 1 "$runs"); do
  tar cf - big.bin >/dev/null; settle
  read a b < <(pair "$i" "rm -rf cp-big.bin" cp -a big.bin cp-big.bin -- "rm -rf kdst" "$bench" copy big.bin kdst)
  std+=("$a"); ours+=("$b")
done
row "copy one 1 GiB file (cp -a)" "$(median "${std[@]}")" "$(median "${ours[@]}")"
fi

if want tree; then
std=(); ours=()
for i in $(seq 1 "$runs"); do
  tar cf - tree >/dev/null; settle
  read a b < <(pair "$i" "rm -rf cp-tree" cp -a tree cp-tree -- "rm -rf kdst" "$bench" copy tree kdst)
  std+=("$a"); ours+=("$b")
done
row "copy 20,000 files (cp -a)" "$(median "${std[@]}")" "$(median "${ours[@]}")"
fi

if want delete; then
std=(); ours=()
for i in $(seq 1 "$runs"); do
  cp -a tree d1; cp -a tree d2; settle
  read a b < <(pair "$i" : rm -rf d1 -- : "$bench" delete d2)
  std+=("$a"); ours+=("$b")
done
row "delete 20,000 files (rm -rf)" "$(median "${std[@]}")" "$(median "${ours[@]}")"
fi

if want trash; then
ours=()
for i in $(seq 1 "$runs"); do
  cp -a tree t1; settle
  ours+=("$(ms "$bench" delete --trash t1)"); rm -rf data; settle
done
std=(); row "delete 20,000 files to the Trash" "-" "$(median "${ours[@]}")"
fi

if want move; then
std=(); ours=()
mkdir -p m1 m2
for i in $(seq 1 "$runs"); do
  cp -a tree s1; cp -a tree s2; settle
  read a b < <(pair "$i" "rm -rf m1/s1" mv s1 m1/ -- "rm -rf m2/s2" "$bench" move s2 m2)
  std+=("$a"); ours+=("$b")
done
row "move a tree, one file system (mv)" "$(median "${std[@]}")" "$(median "${ours[@]}")"
fi

if want split || want merge; then
# Both tools name the parts big.bin.001, big.bin.002, ...; each part is checked byte for byte.
mkdir -p gs ks
split -b 100M -d -a 3 --numeric-suffixes=1 big.bin gs/big.bin.; "$bench" split big.bin ks >/dev/null
[ "$(ls gs)" = "$(ls ks)" ] || { echo "split: other part names" >&2; exit 1; }
for f in gs/*; do cmp "$f" "ks/${f#gs/}"; done
settle
fi

if want split; then
std=(); ours=()
rm -rf gs ks; mkdir gs ks; settle
for i in $(seq 1 "$runs"); do
  read a b < <(pair "$i" "rm -rf gs; mkdir gs" split -b 100M -d -a 3 --numeric-suffixes=1 big.bin gs/big.bin. \
                    -- "rm -rf ks; mkdir ks" "$bench" split big.bin ks)
  std+=("$a"); ours+=("$b")
done
"$bench" split big.bin ks >/dev/null; settle
row "split 1 GiB into 100 MiB (split)" "$(median "${std[@]}")" "$(median "${ours[@]}")"
fi

if want merge; then
std=(); ours=()
mkdir -p km
for i in $(seq 1 "$runs"); do
  read a b < <(pair "$i" "rm -f cat.bin" bash -c 'cat ks/big.bin.* > cat.bin' -- "rm -rf km; mkdir km" "$bench" merge ks/big.bin.001 km)
  std+=("$a"); ours+=("$b")
done
"$bench" merge ks/big.bin.001 km >/dev/null; cmp big.bin km/big.bin
row "merge 11 parts into 1 GiB (cat)" "$(median "${std[@]}")" "$(median "${ours[@]}")"
fi

if want edit; then
# The editor against the floor in the same process (reading and decoding the file into one
# string; for Save also encoding it and writing a new file, synced, and reading it back), taking
# turns; korvane-bench prints the ratios itself.
"$bench" mktext text.txt 50
"$bench" edit text.txt "$runs"
"$bench" mktext line.txt 50 line
"$bench" edit line.txt 1
fi

if want compare || want contents || want syncplan; then
# Two trees of 20,000 files; on the second side 200 files are touched, 200 grown, 200 removed and
# 200 added.
"$bench" mktree ca 20000 200
cp -a ca cb
for i in $(seq 0 199); do
  touch -d '2001-01-01' "cb/folder$i/file0.dat"
  printf 'more' >> "cb/folder$i/file1.dat"
  rm -f "cb/folder$i/file2.dat"
  printf 'new' > "cb/folder$i/added.dat"
done
tar cf - ca cb >/dev/null; settle
fi

if want compare; then
if ! command -v rsync >/dev/null; then
  echo "compare: rsync is not installed (Debian package rsync); section skipped" >&2
else
std=(); ours=()
for i in $(seq 1 "$runs"); do
  read a b < <(pair "$i" : rsync -rn --itemize-changes ca/ cb/ -- : "$bench" compare ca cb)
  std+=("$a"); ours+=("$b")
done
row "compare 20,000 files (rsync -rn -i)" "$(median "${std[@]}")" "$(median "${ours[@]}")"
fi
fi

if want contents; then
std=(); ours=()
for i in $(seq 1 "$runs"); do
  read a b < <(pair "$i" : bash -c 'diff -rq ca cb >/dev/null; [ $? -le 1 ]' -- : "$bench" compare --contents ca cb)
  std+=("$a"); ours+=("$b")
done
row "compare contents (diff -rq)" "$(median "${std[@]}")" "$(median "${ours[@]}")"
fi

if want syncplan; then
ours=()
for i in $(seq 1 "$runs"); do ours+=("$(ms "$bench" syncplan ca cb)"); done
std=(); row "plan a synchronization of 20,000 files" "-" "$(median "${ours[@]}")"
fi

if want diff; then
# Identical, and differing only in the last byte.
[ -f big.bin ] || "$bench" mkfile big.bin $((1 << 30))
cp big.bin same.bin; cp big.bin last.bin
printf '\x5a' | dd of=last.bin bs=1 seek=$(( (1 << 30) - 1 )) conv=notrunc status=none
tar cf - big.bin same.bin last.bin >/dev/null; settle
for pairname in same last; do
  std=(); ours=()
  for i in $(seq 1 "$runs"); do
    read a b < <(pair "$i" : bash -c "cmp big.bin $pairname.bin >/dev/null; [ \$? -le 1 ]" -- : "$bench" diff big.bin $pairname.bin)
    std+=("$a"); ours+=("$b")
  done
  row "diff two 1 GiB files, $pairname (cmp)" "$(median "${std[@]}")" "$(median "${ours[@]}")"
done
fi

if want find; then
# The finder window takes turns with grep -rl and find -name itself and checks that both found the
# same files; it prints the medians and the ratios.
"$bench" mkfindtree findtree needleword
"$bench" find findtree needleword "$runs"
"$bench" find --ignore-case findtree NEEDLEWORD "$runs"
"$bench" mknametree nametree
"$bench" find --names nametree '*.txt' "$runs"
"$bench" mkhittree hittree needleword 1000000
"$bench" find hittree needleword 1
fi

if want resize; then
# 100 photo-like 12-Mpixel JPEGs (every third tagged to stand upright) reduced to 1024 pixels on
# the longer side: mogrify on a fresh copy of them, against the resize engine writing into a new
# folder. The copy for mogrify is made before its clock starts.
# RESIZE_COUNT (default 100) takes fewer photos on a busy machine.
n=${RESIZE_COUNT:-100}
"$bench" mkjpegs jpegs "$n" 4000 3000 >/dev/null
std=(); ours=()
for i in $(seq 1 "$runs"); do
  rm -rf mog kout; cp -r jpegs mog; tar cf - jpegs mog >/dev/null; settle
  read a b < <(pair "$i" "rm -rf mog" mogrify -resize 1024x1024 mog/*.jpg -- "rm -rf kout" "$bench" resize jpegs kout 1024)
  std+=("$a"); ours+=("$b")
done
row "resize $n JPEGs of 12 Mpx (mogrify)" "$(median "${std[@]}")" "$(median "${ours[@]}")"
fi

cd /; rm -rf "$work"
