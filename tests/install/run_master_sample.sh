#!/usr/bin/env bash
# Runs the master once on the sample tables, in RUN_DIR (emptied first; the run's files
# stay there to be read), inside the virtual machine the caller is in (whose ep= path
# decides which vx is spawned), and compares its standard output and report file with
# the expected ones, written by hand from the layout rules and the worker's formula:
#
#   run_master_sample.sh MASTER FIXTURE_DIR RUN_DIR
#
# FIXTURE_DIR holds sample_seq_t.in, sample_seq_d.in, sample_run.stdout, sample_run.fort10.
set -euo pipefail
master="$1"
fixtures="$2"
run="$3"

rm -rf "$run"
mkdir -p "$run"
cp "$fixtures/sample_seq_t.in" "$run/seq_t.in"
cp "$fixtures/sample_seq_d.in" "$run/seq_d.in"

status=0
(cd "$run" && "$master" >stdout 2>stderr) || status=$?
if [ "$status" -ne 0 ]; then
  echo "master ended with status $status" >&2
  cat "$run/stderr" >&2
  exit 1
fi
same=0
diff -u "$fixtures/sample_run.stdout" "$run/stdout" >&2 || same=1
diff -u "$fixtures/sample_run.fort10" "$run/fort.10" >&2 || same=1
[ "$same" -eq 0 ] && echo "standard output and fort.10 as expected"
exit "$same"
