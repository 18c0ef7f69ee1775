#!/usr/bin/env bash
# What `cmake --install` gives a user, used as a user would: install this build into a
# fresh prefix, then, from the prefix alone, run the installed master with the installed
# vx inside the installed one-host wrapper on the installed sample tables; build a C
# worker with pkg-config and run the master with it; read the manual page and the
# wrapper's help.
#
#   installed_programs.sh CMAKE BUILD_DIR PREFIX SUPPORT_DIR EXAMPLES_DIR DRIVERS_DIR
#
# DRIVERS_DIR holds the master's test driver written against libevalfarm in C
# (c_driver.c) and Fortran (fortran_driver.f90): built here with pkg-config alone, they
# must run without LD_LIBRARY_PATH and give the master's report.
#
# The report of each run must equal the one computed from the installed tables by
# SUPPORT_DIR/expected_report.py, from the layout rules and the worker's documented score.
set -euo pipefail
cmake="$1"
build="$2"
prefix="$3"
support="$4"
examples="$5"
drivers="$6"

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
echo "installed into $prefix"

# A worker's log directory must fit in 70 characters.
scratch="$(mktemp -d /tmp/farm-install.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
export FARM_LOGDIR="$scratch/logs"

# The master's own run: one generation of twelve candidates on twelve workers.
python3 "$support/expected_report.py" "$prefix/share/evalfarm/seq_d.in" "$prefix/share/evalfarm/seq_t.in" \
  1 12 12 "$scratch/expected.stdout" "$scratch/expected.fort10"
compare() {  # compare RUN_DIR
  local same=0
  diff -u "$scratch/expected.stdout" "$1/stdout" >&2 || same=1
  diff -u "$scratch/expected.fort10" "$1/fort.10" >&2 || same=1
  [ "$same" -eq 0 ] || { echo "the run in $1 differs from the expected run" >&2; exit 1; }
}

# From the installed files only: the tables, the wrapper, the master and (through the
# wrapper's own default spawn path) vx.
run="$scratch/run"
mkdir -p "$run"
cp "$prefix/share/evalfarm/seq_d.in" "$prefix/share/evalfarm/seq_t.in" "$run/"
(cd "$run" && "$prefix/bin/evalfarm-vm" -- "$prefix/bin/master" >stdout 2>stderr) \
  || { cat "$run/stderr" >&2; echo "the installed master failed" >&2; exit 1; }
compare "$run"
ls "$FARM_LOGDIR"/vx_std* >/dev/null || { echo "the installed vx wrote no log" >&2; exit 1; }
echo "installed master, vx, wrapper and tables: the expected report"

# A C worker built with nothing but the compiler and pkg-config.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
mkdir -p "$scratch/ep"
# shellcheck disable=SC2046  # pkg-config's flags are words
cc "$examples/c_worker/vx.c" -o "$scratch/ep/cworker" $(pkg-config --cflags --libs communicate)
run="$scratch/run-c"
mkdir -p "$run"
cp "$prefix/share/evalfarm/seq_d.in" "$prefix/share/evalfarm/seq_t.in" "$run/"
(cd "$run" && "$prefix/bin/evalfarm-vm" --ep "$scratch/ep" -- "$prefix/bin/master" --program cworker >stdout 2>stderr) \
  || { cat "$run/stderr" >&2; echo "the master with the pkg-config worker failed" >&2; exit 1; }
compare "$run"
echo "C worker built with pkg-config: the expected report"

# Optimisers built without CMake. The prefix is none the loader searches by itself: the
# .pc files put its lib/ into the programs' RUNPATH, so they run without LD_LIBRARY_PATH.
# shellcheck disable=SC2046
cc "$drivers/c_driver.c" -o "$scratch/c_driver" $(pkg-config --cflags --libs evalfarm)
built=(c_driver)
if command -v gfortran >/dev/null && pkg-config --exists evalfarm-fortran; then
  # shellcheck disable=SC2046
  gfortran "$drivers/fortran_driver.f90" -o "$scratch/fortran_driver" $(pkg-config --cflags --libs evalfarm-fortran)
  built+=(fortran_driver)
fi
for driver in "${built[@]}"; do
  readelf -d "$scratch/$driver" | grep -E 'RUNPATH|RPATH' | grep -qF "[$prefix/lib]" \
    || { readelf -d "$scratch/$driver" >&2; echo "$driver has no RUNPATH to $prefix/lib" >&2; exit 1; }
  run="$scratch/run-$driver"
  mkdir -p "$run"
  cp "$prefix/share/evalfarm/seq_d.in" "$prefix/share/evalfarm/seq_t.in" "$run/"
  (cd "$run" && env -u LD_LIBRARY_PATH "$prefix/bin/evalfarm-vm" -- "$scratch/$driver" >stdout 2>stderr) \
    || { cat "$run/stderr" >&2; echo "$driver built with pkg-config failed" >&2; exit 1; }
  compare "$run"
  echo "$driver built with pkg-config runs without LD_LIBRARY_PATH: the expected report"
done

page="$(man -l "$prefix/share/man/man1/master.1" 2>/dev/null || MANWIDTH=80 groff -man -Tutf8 "$prefix/share/man/man1/master.1")"
for option in --generations --population --workers --program --config; do
  grep -q -- "$option" <<< "$page" || { echo "the manual page does not name $option" >&2; exit 1; }
done
echo "the manual page names the options"

help="$("$prefix/bin/evalfarm-vm" --help)"
for word in "evalfarm-vm --hostfile FILE" --ep --keep-log "Exit status"; do
  grep -qF -- "$word" <<< "$help" || { echo "evalfarm-vm --help does not name $word" >&2; exit 1; }
done
! grep -q 'with-vm' <<< "$help" || { echo "evalfarm-vm --help speaks of with-vm" >&2; exit 1; }
echo "the wrapper's help"
