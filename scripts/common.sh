# Sourced by the scripts in this folder (they cd to the project's root first).
#
# JOBS: how many compile jobs a build runs and how many tests, counts or fuzzers a script runs
# at once; by default CMAKE_BUILD_PARALLEL_LEVEL when that is set, else the machine's cores.
# Builds get it as CMAKE_BUILD_PARALLEL_LEVEL, which `cmake --build` honours.
JOBS=${JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
if [[ ! $JOBS =~ ^[1-9][0-9]*$ ]]; then
  echo "${0##*/}: JOBS is a number of jobs from 1, not '$JOBS'" >&2
  exit 2
fi
export JOBS CMAKE_BUILD_PARALLEL_LEVEL=$JOBS

# Prints the calling script's opening comment, which says what it does and how it is called. The
# script is found beside this file, by a path that still holds after the script's cd to the root.
vsn_script="$(dirname "${BASH_SOURCE[0]}")/${0##*/}"
vsn_help() {
  sed -nE '2,/^[^#]/ s/^# ?//p' "$vsn_script"
}

# The configure presets of CMakePresets.json, one a line, in the file's order.
vsn_presets() {
  cmake --list-presets=configure | sed -nE 's/^ +"([^"]+)".*/\1/p'
}
