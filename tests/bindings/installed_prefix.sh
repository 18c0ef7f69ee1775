#!/usr/bin/env bash
# The master side as an optimiser's author gets it: configure, build and install this
# project's evalfarm component into a fresh prefix; build the C and Fortran test drivers
# against it with find_package(evalfarm), and the C one once more with pkg-config alone;
# run each on the sample tables (exact standard output and fort.10); then run the DEAP
# example with nothing but the prefix on PYTHONPATH (not in a sanitizer build).
#
#   installed_prefix.sh CMAKE SOURCE_DIR WORK_DIR FIXTURE_DIR PYTHON [cmake options...]
#
# To be run inside a virtual machine whose spawn path holds vx.
set -euo pipefail
cmake="$1"
source_dir="$2"
work="$3"
fixtures="$4"
python="$5"
shift 5
here="$(cd "$(dirname "$0")" && pwd)"
sample_run="$source_dir/tests/install/run_master_sample.sh"

rm -rf "$work"
mkdir -p "$work"
quiet() {  # a step's own output only when it fails
  "$@" >"$work/step.log" 2>&1 || { cat "$work/step.log" >&2; echo "failed: $*" >&2; exit 1; }
}

prefix="$work/prefix"
quiet "$cmake" -S "$source_dir" -B "$work/build" -DFARM_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
quiet "$cmake" --build "$work/build" -j 2 --target evalfarm evalfarm_fortran
quiet "$cmake" --install "$work/build" --component evalfarm
echo "installed into $prefix"
rm -rf "$work/build"  # from here on, the prefix alone

quiet "$cmake" -S "$here/consumer" -B "$work/drivers" -DCMAKE_PREFIX_PATH="$prefix" -DDRIVERS_DIR="$here"
quiet "$cmake" --build "$work/drivers" -j 2
libdir="$(dirname "$(find "$prefix" -name 'libevalfarm.so' | head -n 1)")"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
quiet cc -o "$work/drivers/c_driver_pc" "$here/c_driver.c" $(pkg-config --cflags --libs evalfarm) -Wl,-rpath,"$libdir"
echo "built c_driver, fortran_driver (find_package) and c_driver_pc (pkg-config) against the prefix"

for driver in c_driver fortran_driver c_driver_pc; do
  echo "$driver:"
  "$sample_run" "$work/drivers/$driver" "$fixtures" "$work/run-$driver"
done

# An interpreter cannot load a library built with the sanitizers.
case " $* " in *" -DFARM_SANITIZE=ON "*) echo "sanitizer build: the Python example is left out"; exit 0 ;; esac
site="$(find "$prefix" -type d -name evalfarm -path '*python3*' | head -n 1)"
mkdir -p "$work/run-deap"
cp "$source_dir/examples/tables/seq_t.in" "$source_dir/examples/tables/seq_d.in" "$work/run-deap"
(cd "$work/run-deap" && PYTHONPATH="$(dirname "$site")" "$python" -c '
import sys, evalfarm
assert evalfarm.__file__.startswith(sys.argv[1]), evalfarm.__file__
' "$prefix" && PYTHONPATH="$(dirname "$site")" "$python" "$source_dir/examples/deap_ga.py" --workers 4 >stdout 2>stderr) \
  || { cat "$work/run-deap/stderr" >&2; echo "the DEAP example failed against the prefix" >&2; exit 1; }
tail -n 2 "$work/run-deap/stdout"
grep -q '^best individual: ' "$work/run-deap/stdout"
[ "$(grep -c ' gen=' "$work/run-deap/fort.10")" -eq 6 ] || { echo "fort.10 lacks its six generations" >&2; exit 1; }
echo "the DEAP example ran against the prefix"
