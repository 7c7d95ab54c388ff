# The browser build's libraries (zlib, libpng, SDL2, libopenmpt, libsndfile, libdeflate), from Debian's source packages,
# built with emscripten into $WEB_DEPS/prefix. Sourced by web.sh.
#
# apt-get source runs with a private configuration under the build tree (its own source list,
# lists and cache), so the system's apt set-up is not touched. Each library is built once per
# source version: a stamp names the version in the prefix, and a new version (or a change of
# this file's build steps) rebuilds it.

# web_apt apt-get|apt-cache ARGS...
web_apt() {
  local priv="$WEB_DEPS/apt" tool="$1"
  shift
  "$tool" -q \
    -o Dir::Etc::sourcelist="$priv/sources.list" -o Dir::Etc::sourceparts="$priv/sources.list.d" \
    -o Dir::State::Lists="$priv/lists" -o Dir::Cache="$priv/cache" \
    -o Dir::Etc::Trusted="/dev/null" \
    -o Debug::NoLocking=1 -o APT::Sandbox::User=root "$@"
}

# The source list: the system's Debian archives (deb822 or one-line form), as source entries.
web_apt_setup() {
  local priv="$WEB_DEPS/apt"
  mkdir -p "$priv/sources.list.d" "$priv/lists/partial" "$priv/cache/archives/partial"
  : > "$priv/sources.list"
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*debian.*\)$/deb-src \1/p' "$f" >> "$priv/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -qi 'debian' "$f" || continue
    sed 's/^Types:.*/Types: deb-src/' "$f" > "$priv/sources.list.d/$(basename "$f")"
  done
  if [ ! -s "$priv/sources.list" ] && [ -z "$(ls -A "$priv/sources.list.d")" ]; then
    echo "web.sh: the system names no Debian archive in /etc/apt to take source packages from" >&2
    return 1
  fi
  # The lists are fetched once a day at most.
  if [ -z "$(find "$priv/lists" -maxdepth 1 -name '*Sources*' -mmin -1440 2>/dev/null | head -1)" ]; then
    web_apt apt-get update >"$priv/update.log" 2>&1 || { cat "$priv/update.log" >&2; return 1; }
  fi
}

# web_source PKG: unpacks PKG's source (the candidate version) into $WEB_DEPS/src/PKG-VERSION
# and prints that folder.
web_source() {
  local pkg="$1" ver dir
  ver=$(web_apt apt-cache showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)
  [ -n "$ver" ] || { echo "web.sh: no source package $pkg in the archives" >&2; return 1; }
  dir="$WEB_DEPS/src/$pkg-${ver#*:}"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" "$WEB_DEPS/dl/$pkg"
    mkdir -p "$WEB_DEPS/dl/$pkg"
    (cd "$WEB_DEPS/dl/$pkg" && web_apt apt-get source --download-only "$pkg=$ver" >log 2>&1) ||
      { cat "$WEB_DEPS/dl/$pkg/log" >&2; return 1; }
    (cd "$WEB_DEPS/dl/$pkg" && dpkg-source --no-check -x ./*.dsc "$dir" >>log 2>&1) ||
      { cat "$WEB_DEPS/dl/$pkg/log" >&2; return 1; }
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# web_built NAME DIR: whether NAME was built from DIR with these steps.
# The stamp names the source folder and the build function's own text.
web_stamp() { echo "$(basename "$2") $(declare -f "web_build_$1" | sha1sum | cut -c1-12)"; }
web_built() { [ "$(cat "$WEB_DEPS/prefix/.$1" 2>/dev/null)" = "$(web_stamp "$@")" ]; }
web_mark() { web_stamp "$@" > "$WEB_DEPS/prefix/.$1"; }

web_build_zlib() {
  local src; src=$(web_source zlib) || return 1
  web_built zlib "$src" && return 0
  echo "web.sh: building zlib ($(basename "$src"))"
  local b="$WEB_DEPS/build/zlib"; rm -rf "$b"; cp -a "$src" "$b"
  (cd "$b" && CC=emcc AR=emar RANLIB=emranlib CFLAGS="-O2" ./configure --static --prefix="$WEB_DEPS/prefix" &&
     make -j"$WEB_JOBS" libz.a && make install) >"$WEB_DEPS/log/zlib.log" 2>&1 ||
    { tail -30 "$WEB_DEPS/log/zlib.log" >&2; return 1; }
  web_mark zlib "$src"
}

web_build_libpng() {
  local src; src=$(web_source libpng1.6) || return 1
  web_built libpng "$src" && return 0
  echo "web.sh: building libpng ($(basename "$src"))"
  local b="$WEB_DEPS/build/libpng"; rm -rf "$b"; mkdir -p "$b"
  (cd "$b" && emcmake cmake "$src" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WEB_DEPS/prefix" \
     -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF \
     -DZLIB_INCLUDE_DIR="$WEB_DEPS/prefix/include" -DZLIB_LIBRARY="$WEB_DEPS/prefix/lib/libz.a" &&
   make -j"$WEB_JOBS" png_static && make install) >"$WEB_DEPS/log/libpng.log" 2>&1 ||
    { tail -30 "$WEB_DEPS/log/libpng.log" >&2; return 1; }
  web_mark libpng "$src"
}

web_build_sdl2() {
  local src; src=$(web_source libsdl2) || return 1
  web_built sdl2 "$src" && return 0
  echo "web.sh: building SDL2 ($(basename "$src"))"
  local b="$WEB_DEPS/build/sdl2"; rm -rf "$b"; mkdir -p "$b"
  (cd "$b" && emcmake cmake "$src" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WEB_DEPS/prefix" \
     -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF &&
   make -j"$WEB_JOBS" && make install) >"$WEB_DEPS/log/sdl2.log" 2>&1 ||
    { tail -30 "$WEB_DEPS/log/sdl2.log" >&2; return 1; }
  web_mark sdl2 "$src"
}

web_build_libopenmpt() {
  local src; src=$(web_source libopenmpt) || return 1
  web_built libopenmpt "$src" && return 0
  echo "web.sh: building libopenmpt ($(basename "$src"), without its optional codecs)"
  local b="$WEB_DEPS/build/libopenmpt"; rm -rf "$b"; cp -a "$src" "$b"
  (cd "$b" && emconfigure ./configure --build=x86_64-pc-linux-gnu --host=i686-pc-linux-gnu --prefix="$WEB_DEPS/prefix" \
     --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
     --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
     --without-vorbisfile --without-portaudio --without-portaudiocpp --without-pulseaudio \
     --without-sndfile --without-flac CXXFLAGS="-O2" CFLAGS="-O2" &&
   emmake make -j"$WEB_JOBS" && emmake make install) \
    >"$WEB_DEPS/log/libopenmpt.log" 2>&1 || { tail -30 "$WEB_DEPS/log/libopenmpt.log" >&2; return 1; }
  web_mark libopenmpt "$src"
}

# libsndfile plays the player's audio streams; the show's music is a module, so it comes
# without its external codecs (WAV and the other plain forms stay).
web_build_libsndfile() {
  local src; src=$(web_source libsndfile) || return 1
  web_built libsndfile "$src" && return 0
  echo "web.sh: building libsndfile ($(basename "$src"), without external codecs)"
  local b="$WEB_DEPS/build/libsndfile"; rm -rf "$b"; mkdir -p "$b"
  (cd "$b" && emcmake cmake "$src" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WEB_DEPS/prefix" \
     -DBUILD_SHARED_LIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF \
     -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_REGTEST=OFF -DINSTALL_MANPAGES=OFF &&
   make -j"$WEB_JOBS" sndfile && make install) >"$WEB_DEPS/log/libsndfile.log" 2>&1 ||
    { tail -30 "$WEB_DEPS/log/libsndfile.log" >&2; return 1; }
  web_mark libsndfile "$src"
}

# libdeflate packs the PNG frames of the headless form.
web_build_libdeflate() {
  local src; src=$(web_source libdeflate) || return 1
  web_built libdeflate "$src" && return 0
  echo "web.sh: building libdeflate ($(basename "$src"))"
  local b="$WEB_DEPS/build/libdeflate"; rm -rf "$b"; cp -a "$src" "$b"
  (cd "$b" && emmake make -j"$WEB_JOBS" CC=emcc AR=emar CFLAGS="-O2" libdeflate.a &&
   mkdir -p "$WEB_DEPS/prefix/lib" "$WEB_DEPS/prefix/include" &&
   cp libdeflate.a "$WEB_DEPS/prefix/lib/" && cp libdeflate.h "$WEB_DEPS/prefix/include/") \
    >"$WEB_DEPS/log/libdeflate.log" 2>&1 ||
    { tail -30 "$WEB_DEPS/log/libdeflate.log" >&2; return 1; }
  web_mark libdeflate "$src"
}

web_build_deps() {
  mkdir -p "$WEB_DEPS/log" "$WEB_DEPS/prefix" "$WEB_DEPS/src" "$WEB_DEPS/build"
  web_apt_setup || return 1
  web_build_zlib && web_build_libpng && web_build_sdl2 && web_build_libopenmpt && web_build_libsndfile && web_build_libdeflate
}
