#!/usr/bin/env bash
# The library as a worker author gets it: configure, build and install this project into
# a fresh prefix, build the three example workers (C++, C, Fortran) in a project of their
# own that finds the library with find_package(communicate), then put each in turn as
# `vx` in the spawn directory of the virtual machine the caller is in and run the master
# on the sample tables with it.
#
#   out_of_tree.sh CMAKE SOURCE_DIR WORK_DIR SPAWN_DIR MASTER FIXTURE_DIR [cmake options...]
#
# CMAKE is the cmake program to use; the cmake options (compilers, FARM_SANITIZE) go to
# the project's own configuration.
set -euo pipefail
cmake="$1"
source_dir="$2"
work="$3"
spawn_dir="$4"
master="$5"
fixtures="$6"
shift 6
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$work"
mkdir -p "$work" "$spawn_dir"
quiet() {  # a step's own output only when it fails
  "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log" >&2; echo "failed: $*" >&2; exit 1; }
}

quiet "$cmake" -S "$source_dir" -B "$work/build" -DFARM_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$work/prefix" "$@"
quiet "$cmake" --build "$work/build" -j 2 --target communicate communicate_fortran
quiet "$cmake" --install "$work/build" --component communicate
echo "installed into $work/prefix"

quiet "$cmake" -S "$here/consumer" -B "$work/workers" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DEXAMPLES_DIR="$source_dir/examples"
quiet "$cmake" --build "$work/workers" -j 2
echo "built vx_cpp, vx_c and vx_fortran against the installed package"

for worker in vx_cpp vx_c vx_fortran; do
  # A rename, not a copy: the previous run's workers may still be ending.
  cp "$work/workers/$worker" "$spawn_dir/vx.new"
  mv -f "$spawn_dir/vx.new" "$spawn_dir/vx"
  echo "master with $worker:"
  "$here/run_master_sample.sh" "$master" "$fixtures" "$work/run-$worker"
done
