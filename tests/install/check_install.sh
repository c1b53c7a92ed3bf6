#!/usr/bin/env bash
# Installs the build into a throw-away DESTDIR and checks what a desktop and a software centre
# read of it, and that the installed program runs without the source or build tree.
#   check_install.sh BUILD-DIR VERSION
set -euo pipefail
build=$1; version=$2
dest=$(mktemp -d "${TMPDIR:-/tmp}/korvane-install.XXXXXX")
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
root="$dest/usr"
fail() { echo "check_install: $*" >&2; exit 1; }

for f in bin/korvane bin/korvane-hotkey share/korvane/Default.opt share/applications/korvane.desktop \
         share/metainfo/com.pellamor.korvane.metainfo.xml share/man/man1/korvane.1 \
         share/icons/hicolor/scalable/apps/korvane.svg; do
  [ -f "$root/$f" ] || fail "not installed: $f"
done
if command -v rsvg-convert >/dev/null; then
  for s in 16 22 24 32 48 64 128 256; do
    [ -f "$root/share/icons/hicolor/${s}x${s}/apps/korvane.png" ] || fail "no ${s}x${s} icon"
  done
fi

desktop-file-validate "$root/share/applications/korvane.desktop"
appstreamcli validate --no-net "$root/share/metainfo/com.pellamor.korvane.metainfo.xml" >/dev/null \
  || appstreamcli validate --no-net "$root/share/metainfo/com.pellamor.korvane.metainfo.xml"
man -l "$root/share/man/man1/korvane.1" >/dev/null 2>&1 || [ ! -x "$(command -v man)" ] || fail "man page does not format"

# The installed program answers without a display and without touching a running instance.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$root/bin/korvane" --version)
[ "$out" = "Korvane $version" ] || fail "--version printed '$out'"
"$root/bin/korvane" --help | grep -q '^Usage: korvane ' || fail "--help"
set +e
err=$("$root/bin/korvane" --no-such-option 2>&1 >/dev/null); status=$?
set -e
[ $status -eq 2 ] || fail "unknown option gave status $status"
case $err in *"unknown option '--no-such-option'"*) ;; *) fail "unknown option said '$err'" ;; esac
echo "check_install: all installed files present and valid"
