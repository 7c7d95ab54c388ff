# Sourced by the script tests (their arguments: build dir, source dir): the program, the show
# the build generated, a work folder removed at exit, headless sound and no message boxes, and
# fail.
build="$1"
prismar="$build/prismar"
show="$build/show"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy PRISMAR_NO_BOXES=1
fail() { echo "FAIL: $*" >&2; exit 1; }
