# The program built with emscripten, sourced by web.sh: a ninja file over the program's own
# sources (the browser's platform files in place of the desktop's GL and the export's
# encoders), linked twice from the same objects: the page (build-web/) and a headless form run
# by node for the tests (build-web-obj/node/prismar.js, which reads and writes real files).

# Folders the browser has no use for, and files that stand for a desktop library it lacks.
web_sources() {
  local sub f
  for sub in base platform clip shell video guio files image music gfx2d engine3d systemr parts export; do
    for f in "$here"/src/$sub/*.cpp; do
      case "$f" in
        */platform/gl.cpp|*/shell/main.cpp) ;;
        *) echo "$f" ;;
      esac
    done
  done
  echo "$here/src/shell/main.cpp"
}

web_write_ninja() {
  local obj="$1" p="$WEB_DEPS/prefix"
  local defs="-DPRISMAR_VERSION=\\\"$(sed -n 's/^project(prismar VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")\\\""
  defs+=" -DPRISMAR_BUILD_DIR=\\\"/nonexistent-build\\\" -DPRISMAR_BUILD_SHOW_DIR=\\\"/show\\\""
  defs+=" -DPRISMAR_LIB_FROM_BIN=\\\"../lib/prismar\\\" -DPRISMAR_SHOW_FROM_BIN=\\\"../share/prismar\\\""
  {
    echo "cxxflags = -std=c++17 -O2 -msimd128 -msse2 -Wall -Wno-unused-command-line-argument -I$here/src -I$p/include -I$p/include/SDL2 $defs"
    echo "rule cxx"
    echo "  command = em++ -MMD -MF \$out.d \$cxxflags \$extra -c \$in -o \$out"
    echo "  depfile = \$out.d"
    echo "  deps = gcc"
    echo "  description = em++ \$in"
    local objs=() f o extra
    while read -r f; do
      o="$obj/${f#"$here"/src/}"; o="${o%.cpp}.o"
      extra=""
      case "$f" in */systemr/*|*/base/trig.cpp) extra="-ffp-contract=off" ;; esac
      echo "build $o: cxx $f"
      [ -n "$extra" ] && echo "  extra = $extra"
      objs+=("$o")
    done < <(web_sources)
    echo "rule link"
    echo "  command = em++ \$in -o \$out \$ldflags"
    echo "  description = link \$out"
    local libs="$p/lib/libopenmpt.a $p/lib/libsndfile.a $p/lib/libdeflate.a $p/lib/libpng16.a $p/lib/libz.a $p/lib/libSDL2.a"
    local common="-O2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=1048576 -sENVIRONMENT"
    echo "build $obj/node/prismar.js: link ${objs[*]} $libs"
    echo "  ldflags = $common=node -sNODERAWFS=1 -sEXIT_RUNTIME=1"
    echo "build $WEB_OUT/prismar.js: link ${objs[*]} $libs"
    echo "  ldflags = $common=web -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=1 -sINVOKE_RUN=0 -sEXIT_RUNTIME=0 -sMODULARIZE=0 -sEXPORTED_RUNTIME_METHODS=callMain,FS -sFORCE_FILESYSTEM=1 -sEXPORTED_FUNCTIONS=_main,_malloc '-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=\$\$autoResumeAudioContext,\$\$dynCall'"
  } > "$obj/build.ninja"
}

web_build_program() {
  mkdir -p "$WEB_OBJ/node" "$WEB_OUT"
  web_write_ninja "$WEB_OBJ"
  ninja -C "$WEB_OBJ" -j "$WEB_JOBS" $NINJA_QUIET
}
