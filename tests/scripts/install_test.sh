#!/usr/bin/env bash
# The install runs from anywhere: installed with DESTDIR at a prefix that is not the default,
# then moved elsewhere, it plays headless from / with the build tree's show out of sight, and
# its dialog path really loads the installed libostrel.so (OSTREL_SCRIPT drives the dialog).
# Without the library, or with one that lacks the setup functions, it says which file it
# looked for where, and fails. Args: build dir,
# source dir.
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy PRISMAR_NO_BOXES=1
unset OSTREL_SCRIPT

DESTDIR="$work/dest" cmake --install "$build" --prefix /opt/prismar-test > "$work/install.log" \
  || { cat "$work/install.log"; fail "the install failed"; }
root="$work/dest/opt/prismar-test"
for f in bin/prismar bin/prismar-tool lib/prismar/libostrel.so lib/prismar/libprismar_export.so share/prismar/orvale.tdf share/prismar/orvale.it; do
  [ -f "$root/$f" ] || fail "the install has no $f"
done
# The programs and the libraries are installed stripped: no symbol table, no debug information.
for f in bin/prismar bin/prismar-tool lib/prismar/libostrel.so lib/prismar/libprismar_export.so; do
  sections=$(readelf -S -W "$root/$f")
  ! grep -qE '\.(symtab|debug_info) ' <<< "$sections" || fail "$f is installed with its symbols or debug information"
done
# Moved away from where it was installed to: nothing may depend on the prefix.
mv "$root" "$work/moved"
root="$work/moved"

# The build tree's show is hidden from the installed program by an empty folder mounted over
# it, in a mount namespace of this test alone (other tests keep reading it).
hide=()
mkdir -p "$work/empty"
for form in "unshare -m" "unshare -rm"; do
  if $form sh -c "mount --bind '$work/empty' '$build/show' && [ -z \"\$(ls '$build/show')\" ]" 2>/dev/null; then
    hide=($form sh -c "mount --bind '$work/empty' '$build/show' && exec \"\$@\"" sh)
    break
  fi
done
[ ${#hide[@]} -gt 0 ] || echo "install: no mount namespace here; the show the program names is checked instead"

# Headless, from /, a few frames.
rc=0
(cd / && "${hide[@]}" "$root/bin/prismar" --frames "$work/f" --fps 10 --to 0.5) > "$work/run.log" 2>&1 || rc=$?
[ $rc -eq 0 ] || { cat "$work/run.log"; fail "the installed program failed headless ($rc)"; }
grep -q "(show: $root/share/prismar)" "$work/run.log" || { cat "$work/run.log"; fail "the installed program did not play the installed show"; }
n=$(ls "$work/f" | wc -l)
[ "$n" -eq 5 ] || fail "the installed program wrote $n frames, want 5"
echo "install: headless from / wrote $n frames of $root/share/prismar"

# The program links no FFmpeg library: an export opens the installed export module, which does;
# without the module the export fails naming the file and the folder, and leaves no file.
if ldd "$root/bin/prismar" | grep -E "libav(codec|format|util)|libswresample|libx264"; then
  fail "the program links FFmpeg's libraries itself"
fi
ldd "$root/lib/prismar/libprismar_export.so" | grep -q libavcodec || fail "the export module does not link libavcodec"
rc=0
(cd / && "${hide[@]}" "$root/bin/prismar" --trace --export "$work/x.mp4" --to 0.2) > "$work/export.log" 2>&1 || rc=$?
[ $rc -eq 0 ] && [ -s "$work/x.mp4" ] || { cat "$work/export.log"; fail "the installed program did not export ($rc)"; }
grep -q "Calling DLL prismar_export" "$work/export.log" || { cat "$work/export.log"; fail "the export did not say it opened the module"; }
mv "$root/lib/prismar/libprismar_export.so" "$work/module.so"
rc=0
(cd / && "${hide[@]}" "$root/bin/prismar" --export "$work/y.mp4" --to 0.2) > "$work/nomodule.log" 2>&1 || rc=$?
[ $rc -eq 1 ] || { cat "$work/nomodule.log"; fail "an export without its module gave exit code $rc, want 1"; }
grep -q "no libprismar_export.so in $root/lib/prismar" "$work/nomodule.log" || { cat "$work/nomodule.log"; fail "the message does not name the module and folder"; }
[ ! -e "$work/y.mp4" ] || fail "an export without its module left a file"
mv "$work/module.so" "$root/lib/prismar/libprismar_export.so"
echo "install: the program links no FFmpeg; the export opens $root/lib/prismar/libprismar_export.so"

# The dialog path: the library is loaded from lib/prismar and its dialog answers RUN in a
# window; the grab proves the show then played.
dialog() {  # dialog SCRIPT ARGS...: runs the installed program on a virtual display
  local script="$1"; shift
  (cd / && OSTREL_SCRIPT="$script" timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" \
     "${hide[@]}" "$root/bin/prismar" --trace "$@")
}
rc=0
dialog "fullscreen run" --grab 0.3 "$work/grab.png" > "$work/dialog.log" 2>&1 || rc=$?
[ $rc -eq 0 ] || { cat "$work/dialog.log"; fail "the installed dialog path failed ($rc)"; }
grep -q "Searching DLL function SETUP_GetPriority" "$work/dialog.log" || { cat "$work/dialog.log"; fail "the library was not bound"; }
[ -s "$work/grab.png" ] || { cat "$work/dialog.log"; fail "no grab after the dialog's RUN"; }
rc=0
dialog "exit" > "$work/exit.log" 2>&1 || rc=$?
[ $rc -eq 0 ] || { cat "$work/exit.log"; fail "leaving the dialog with EXIT gave $rc, want 0"; }
echo "install: the dialog of $root/lib/prismar/libostrel.so ran (RUN and EXIT)"

# A library without the setup functions: the function and the file are named, status 1.
cp "$build/tests/libprismar_dlltest.so" "$root/lib/prismar/libostrel.so"
rc=0
dialog "run" > "$work/unbound.log" 2>&1 || rc=$?
[ $rc -eq 1 ] || { cat "$work/unbound.log"; fail "a library without the setup functions gave exit code $rc, want 1"; }
grep -q "Searching DLL function SETUP_Init in $root/lib/prismar/libostrel.so" "$work/unbound.log" \
  || { cat "$work/unbound.log"; fail "the message does not name the function and the file"; }

# Without the library: the file and the folder searched are named, and the status is 1.
rm "$root/lib/prismar/libostrel.so"
rc=0
dialog "run" > "$work/nolib.log" 2>&1 || rc=$?
[ $rc -eq 1 ] || { cat "$work/nolib.log"; fail "a missing library gave exit code $rc, want 1"; }
grep -q "no libostrel.so in $root/lib/prismar" "$work/nolib.log" || { cat "$work/nolib.log"; fail "the message does not name the file and folder"; }
echo "install ok"
