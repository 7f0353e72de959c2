#!/usr/bin/env bash
# scripts/build configures a build folder only when it has none or its build
# type is not LUMIVO_BUILD_TYPE, and builds the targets it is given (all
# without). A stand-in cmake on PATH records the calls; the build folder is
# made up by the test.
#   BuildScriptTest.sh <source tree>
set -euo pipefail
ROOT="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/build"
cat >"$WORK/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$CALLS"
FAKE
chmod +x "$WORK/bin/cmake"
export CALLS="$WORK/calls" PATH="$WORK/bin:$PATH" LUMIVO_BUILD_DIR="$WORK/build" LUMIVO_JOBS=3
unset LUMIVO_BUILD_TYPE

CONFIGURE="-S . -B $WORK/build -G Ninja -DCMAKE_BUILD_TYPE="
BUILD="--build $WORK/build -j 3"
failures=0

# check <case> <configured type or "none"> <LUMIVO_BUILD_TYPE or ""> <expected calls, one a line> -- <build args>
check() {
  local name="$1" configured="$2" wanted="$3" expected="$4"
  shift 5
  rm -f "$WORK/build/build.ninja" "$WORK/build/CMakeCache.txt" "$CALLS"
  touch "$CALLS"
  if [ "$configured" != none ]; then
    touch "$WORK/build/build.ninja"
    printf 'CMAKE_BUILD_TYPE:STRING=%s\nCMAKE_GENERATOR:INTERNAL=Ninja\n' "$configured" >"$WORK/build/CMakeCache.txt"
  fi
  if [ -n "$wanted" ]; then
    LUMIVO_BUILD_TYPE="$wanted" "$ROOT/scripts/build" "$@"
  else
    "$ROOT/scripts/build" "$@"
  fi
  if [ "$(cat "$CALLS")" != "$expected" ]; then
    echo "FAIL $name: expected"
    echo "$expected"
    echo "got"
    cat "$CALLS"
    failures=$((failures + 1))
  fi
}

check "first build" none "" "${CONFIGURE}RelWithDebInfo
$BUILD" --
check "first build of the type asked" none Debug "${CONFIGURE}Debug
$BUILD" --
check "configured: build only" RelWithDebInfo "" "$BUILD" --
check "same type asked: build only" Release Release "$BUILD" --
check "another type asked: configure again" RelWithDebInfo Debug "${CONFIGURE}Debug
$BUILD" --
check "back to the default type" Debug "" "${CONFIGURE}RelWithDebInfo
$BUILD" --
check "named targets only" RelWithDebInfo "" "$BUILD --target lumivo_program" -- lumivo_program
check "several targets" RelWithDebInfo "" "$BUILD --target lumivo test_xml" -- lumivo test_xml

[ "$failures" -eq 0 ]
