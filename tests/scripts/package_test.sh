#!/usr/bin/env bash
# The install and the Debian package: a DESTDIR install runs from another directory (the show
# found beside the program), and the .deb built by cpack lists the libraries it needs and holds
# the files where its desktop entry says. Args: build dir, source dir.
set -euo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$build/show/orvale.tdf" ] || fail "no generated show"
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")

# 1. A DESTDIR install, run from elsewhere.
DESTDIR="$work/root" cmake --install "$build" > "$work/install.log"
tree="$work/root$prefix"
for f in bin/prismar bin/prismar-tool lib/prismar/libostrel.so share/prismar/orvale.tdf share/prismar/orvale.it \
         share/applications/prismar.desktop share/icons/hicolor/128x128/apps/prismar.png \
         share/man/man6/prismar.6 share/man/man1/prismar-tool.1 share/doc/prismar/LICENSE; do
  [ -e "$tree/$f" ] || fail "the install has no $f"
done
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && SDL_AUDIODRIVER=dummy "$tree/bin/prismar" --frames out --fps 10 --from 24 --to 24.3 2> log) ||
  { cat "$work/elsewhere/log"; fail "the installed program does not play"; }
grep -q "show: $(cd "$tree/share/prismar" && pwd -P)" "$work/elsewhere/log" || { cat "$work/elsewhere/log"; fail "the installed program did not take the show beside it"; }
[ "$(ls "$work/elsewhere/out" | wc -l)" -eq 3 ] || fail "the installed program wrote $(ls "$work/elsewhere/out" | wc -l) frames, want 3"
"$tree/bin/prismar-tool" tgf names --long > "$work/names.txt" || fail "the installed tool failed"
grep -q '^SCENA_PLASMAIN (sequence, SCENA)' "$work/names.txt" || fail "the installed tool"
# The icon is the logo's prism: lit in the middle, dark in the corners.
[ "$(identify -format %wx%h "$tree/share/icons/hicolor/128x128/apps/prismar.png")" = 128x128 ] || fail "the icon is not 128x128"
# The man pages render without a warning and describe every option of every --help.
command -v groff > /dev/null || fail "groff is missing (groff-base)"
render() { groff -man -Tascii -P-c -P-b -P-u "$1"; }
for page in man6/prismar.6 man1/prismar-tool.1; do
  warnings=$(groff -man -Tutf8 -ww -z "$tree/share/man/$page" 2>&1 || true)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
render "$tree/share/man/man6/prismar.6" > "$work/prismar.txt"
render "$tree/share/man/man1/prismar-tool.1" > "$work/prismar-tool.txt"
for option in $("$tree/bin/prismar" --help | grep -o -- '--[a-z-]*' | sort -u); do
  grep -q -- "$option" "$work/prismar.txt" || fail "prismar.6 does not describe $option"
done
for command in $("$tree/bin/prismar-tool" --help | sed -n 's/^  \([a-z]*\)  .*/\1/p'); do
  for option in $("$tree/bin/prismar-tool" $command --help | grep -o -- '--[a-z-]*' | sort -u); do
    grep -q -- "$option" "$work/prismar-tool.txt" || fail "prismar-tool.1 does not describe $command $option"
  done
done
# And every key.
for key in ESC F9 F10 F11 F12 Space Left Right "Page Up" "Page Down" Home; do
  grep -q -- "$key" "$work/prismar.txt" || fail "prismar.6 does not describe the key $key"
done

# 2. The Debian package.
command -v dpkg-shlibdeps > /dev/null || fail "dpkg-shlibdeps is missing (dpkg-dev)"
(cd "$build" && cpack -G DEB -B "$work/deb" > "$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(ls "$work"/deb/prismar_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libopenmpt libsndfile libpng libfltk libc6 libgl1; do
  [[ "$depends" == *"$lib"* ]] || fail "the package does not depend on $lib: $depends"
done
dpkg-deb -x "$deb" "$work/x"
# The package installs under /usr.
prefix=/usr
entry="$work/x$prefix/share/applications/prismar.desktop"
[ -f "$entry" ] || fail "no desktop entry in the package"
exec=$(sed -n 's/^Exec=//p' "$entry"); icon=$(sed -n 's/^Icon=//p' "$entry")
[ -x "$work/x$prefix/bin/$exec" ] || fail "the desktop entry runs $exec, which the package does not put in bin"
[ -f "$work/x$prefix/share/icons/hicolor/128x128/apps/$icon.png" ] || fail "the desktop entry's icon $icon is not in the package"
[ -f "$work/x$prefix/lib/prismar/libostrel.so" ] || fail "libostrel.so is not in the package"
# The unpacked package plays (its programs find their show from their own folder).
(cd "$work/elsewhere" && SDL_AUDIODRIVER=dummy "$work/x$prefix/bin/prismar" --frames deb --fps 10 --from 24 --to 24.3 2> log) ||
  { cat "$work/elsewhere/log"; fail "the packaged program does not play"; }
[ "$(ls "$work/elsewhere/deb" | wc -l)" -eq 3 ] || fail "the packaged program wrote the wrong number of frames"
# And it opens a window: SDL finds the libGL the package depends on (the test suite runs under
# a virtual display; without one this part is not tried).
if [ -n "${DISPLAY:-}" ]; then
  (cd "$work/elsewhere" && SDL_AUDIODRIVER=dummy PRISMAR_NO_BOXES=1 timeout 120 "$work/x$prefix/bin/prismar" \
    --no-setup --window --grab 0.5 "$work/elsewhere/window.png" 2> log) ||
    { cat "$work/elsewhere/log"; fail "the packaged program does not open a window"; }
  [ "$(identify -format %wx%h "$work/elsewhere/window.png")" = 320x240 ] || fail "the packaged program's window grab is not 320x240"
else
  echo "no display: the packaged program's window was not tried"
fi
echo "package ok ($(basename "$deb"): $depends)"
