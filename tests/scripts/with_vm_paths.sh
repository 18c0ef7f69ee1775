#!/usr/bin/env bash
# The wrapper takes the paths it is given as its caller means them, from the directory it
# is called in: a relative --ep (every directory of a colon-separated list) is where the
# daemon finds the worker program, whatever directory the daemon itself runs in.
#
#   with_vm_paths.sh WITH_VM MASTER VX TABLES_DIR
set -uo pipefail
with_vm="$1" master="$2" vx="$3" tables="$4"

work="$(mktemp -d "${TMPDIR:-/tmp}/with-vm-paths.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/workers" "$work/empty"
cp "$vx" "$work/workers/"
cp "$tables/small_seq_d.in" "$work/run/seq_d.in"
cp "$tables/small_seq_t.in" "$work/run/seq_t.in"

status=0
(cd "$work/run" && FARM_LOGDIR="$work/logs" "$with_vm" --ep ../empty:../workers -- "$master" --population 2 --workers 2 \
   >stdout 2>stderr) || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/run/stderr" >&2
  echo "FAIL: a run with --ep ../empty:../workers ended with status $status" >&2
  exit 1
fi
[ "$(find "$work/logs" -name 'vx_std*' | wc -l)" -eq 2 ] || { echo "FAIL: not two worker logs" >&2; exit 1; }
echo "a relative --ep: the workers were found from the caller's directory"
