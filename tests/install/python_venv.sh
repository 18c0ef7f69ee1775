#!/usr/bin/env bash
# The Python package installed as a Python user installs packages: pip, into a virtual
# environment that sees the system's packages (DEAP from Debian), from the source tree,
# on a machine where the library is installed, without any network. Then:
#   - with no installation the package knows of and no library on the loader's path,
#     `import evalfarm` fails with one ImportError naming every place it looked;
#   - the library on the loader's path (LD_LIBRARY_PATH) is found there;
#   - with EVALFARM_LIBRARY, the DEAP example runs its six generations from the venv,
#     inside the virtual machine the test runs in.
#
#   python_venv.sh CMAKE PYTHON TOP BUILD_DIR WORK_DIR
set -euo pipefail
cmake="$1" python="$2" top="$3" build="$4" work="$5"
fail() { echo "python_venv: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" --component evalfarm >/dev/null
library="$(find "$prefix" -name libevalfarm.so.0 | head -n 1)"
[ -n "$library" ] || fail "no libevalfarm.so.0 installed in $prefix"

# pip builds in the tree it is given: a copy, so the source tree stays as it is.
cp -r "$top/bindings/python" "$work/source"
"$python" -m venv --system-site-packages "$work/v"
"$work/v/bin/pip" install --no-build-isolation --no-index --quiet "$work/source" >"$work/pip.log" 2>&1 \
  || { cat "$work/pip.log" >&2; fail "pip install failed"; }
echo "pip installed the package into a venv"
venv_python="$work/v/bin/python"

if ! ldconfig -p | grep -q 'libevalfarm\.so\.0'; then
  status=0
  env -u EVALFARM_LIBRARY -u LD_LIBRARY_PATH "$venv_python" -c 'import evalfarm' >"$work/none.out" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "import evalfarm succeeded with no library to be found"
  error="$(tail -n 1 "$work/none.out")"
  for text in "ImportError: evalfarm: cannot find libevalfarm" "EVALFARM_LIBRARY (not set)" \
              "libevalfarm.so.0 on the loader's search path"; do
    grep -qF "$text" <<< "$error" || fail "the import's error does not say $text: $error"
  done
  echo "no library anywhere: $error"
fi

found="$(env -u EVALFARM_LIBRARY LD_LIBRARY_PATH="$(dirname "$library")" "$venv_python" -c \
  'import evalfarm._library as l; print(l.lib._name)')"
[ "$found" = libevalfarm.so.0 ] || fail "with LD_LIBRARY_PATH the package loaded $found"
echo "the loader's search finds the library"

run="$work/run"
mkdir -p "$run"
cp "$top/examples/tables/seq_d.in" "$top/examples/tables/seq_t.in" "$run/"
(cd "$run" && EVALFARM_LIBRARY="$library" "$venv_python" -c '
import sys, evalfarm
assert evalfarm.__file__.startswith(sys.argv[1]), evalfarm.__file__
' "$work/v" && EVALFARM_LIBRARY="$library" "$venv_python" "$top/examples/deap_ga.py" --workers 4 >stdout 2>stderr) \
  || { cat "$run/stderr" >&2; fail "the DEAP example failed from the venv"; }
grep -q '^best individual: ' "$run/stdout" || fail "the DEAP example named no best individual"
[ "$(grep -c ' gen=' "$run/fort.10")" -eq 6 ] || fail "fort.10 lacks its six generations"
echo "the DEAP example ran from the venv: $(grep '^best individual: ' "$run/stdout")"
