#!/usr/bin/env bash
# scripts/run as a user meets it, on the sample tables with the example worker:
#   - --help tells the script's own options, then the master's; nothing is made;
#   - a refused option (unknown, beyond the tables' rows, a bad --hosts, one without its
#     value) is one line and status 2, before any directory or virtual machine is made;
#     --check answers and runs nothing; a directory of runs that cannot take a new one
#     ends the call with its reason;
#   - FARM_BUILD and FARM_RUNS relative to the directory it is called in serve a run;
#   - a run interrupted with Ctrl-C (SIGINT to its process group) in its second generation
#     keeps its directory, and `--journal J --resume` goes on with its journal in a new
#     directory, ending with the report of a run never interrupted (computed from the
#     rules and the worker's documented score); both directories stay, latest points at
#     the second.
#
#   run_script.sh TOP BUILD_DIR SUPPORT_DIR
set -uo pipefail
top="$1" build="$2" support="$3"
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
failures=0

TMPDIR="$(mktemp -d "${TMPDIR:-/tmp}/run-script.XXXXXX")"
export TMPDIR
export FARM_BUILD="$build" FARM_RUNS="$TMPDIR/runs"
run="$top/scripts/run"

# ---- help and refusals -------------------------------------------------------------------

help="$("$run" --help)" || fail "--help ended with $?"
for text in "--hosts N" "run/latest" "--resume" "The master's options:" "--generations N" "--population N"; do
  grep -qF -- "$text" <<< "$help" || fail "--help does not tell $text"
done

refused() {  # LINE ARGS...: status 2, that one line on standard error, nothing made
  local line="$1" status
  shift
  "$run" "$@" >/dev/null 2>"$TMPDIR/err"
  status=$?
  [ "$status" -eq 2 ] || fail "run $*: status $status, expected 2"
  [ "$(cat "$TMPDIR/err")" = "$line" ] || fail "run $*: standard error was: $(cat "$TMPDIR/err")"
}
refused 'master: unknown option "--bogus". Run master --help for the options.' --bogus
refused 'master: 41 generations need 41 rows in the temperature table seq_t.in, which has 40 (generation g takes temperature row g)' \
  --generations 41
refused "run: --hosts expects a number of 1 or more, not 'x'" --hosts x
# An option the command line ends without its value is refused as such, never run.
refused 'master: --journal: needs a value (FILE). Run master --help for the options.' --generations 2 --journal
refused 'master: --generations: needs a value (a whole number from 1 to 2147483647). Run master --help for the options.' \
  --generations
# A directory of runs that takes no new directory (one the user may not write; /proc
# stands for it here, since root may write anywhere else) ends the call with its reason.
status=0
FARM_RUNS=/proc timeout 120 "$run" --population 2 --workers 2 >/dev/null 2>"$TMPDIR/err" || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "an unwritable FARM_RUNS: status $status"
grep -q "^run: mkdir: cannot create directory .*/proc/" "$TMPDIR/err" || fail "an unwritable FARM_RUNS: standard error was: $(cat "$TMPDIR/err")"
# --check is the master's question: answered, and nothing run.
"$run" --check --generations 40 --population 60 >/dev/null 2>"$TMPDIR/err" || fail "--check of fitting settings ended with $?"
[ ! -s "$TMPDIR/err" ] || fail "--check of fitting settings said: $(cat "$TMPDIR/err")"
[ ! -e "$FARM_RUNS" ] || fail "a refused run or a check made $FARM_RUNS"
[ -z "$(find "$TMPDIR" -maxdepth 1 -name 'farm-vm.*')" ] || fail "a refused run or a check started a virtual machine"

# ---- FARM_BUILD and FARM_RUNS relative to where scripts/run is called ---------------------

if (cd "$TMPDIR" && FARM_BUILD="$(realpath --relative-to=. "$build")" FARM_RUNS=relative-runs \
      "$run" --population 4 --workers 2 >"$TMPDIR/relative.out" 2>&1); then
  relative_dir="$(readlink -f "$TMPDIR/relative-runs/latest")"
  python3 "$support/expected_report.py" "$relative_dir/seq_d.in" "$relative_dir/seq_t.in" 1 4 2 \
    "$TMPDIR/expected.stdout" "$TMPDIR/expected.fort10"
  diff -u "$TMPDIR/expected.fort10" "$relative_dir/fort.10" >&2 || fail "the run with relative FARM_BUILD and FARM_RUNS: fort.10 differs"
  [ "$(find "$relative_dir/logs/" -name 'vx_std*' | wc -l)" -eq 2 ] || fail "the run with a relative FARM_RUNS: not two worker logs"
else
  tail -n 20 "$TMPDIR/relative.out" >&2
  fail "a run with a relative FARM_BUILD and FARM_RUNS failed"
fi
rm -rf "$TMPDIR/relative-runs"

# ---- interrupted, then resumed -------------------------------------------------------------

# Each evaluation takes 0.3 s: a generation of 12 candidates on 4 workers lasts about a second.
export FARM_VX_DELAY=0.3
options=(--generations 3 --population 12 --workers 4 --journal ga.journal)
setsid "$run" "${options[@]}" --jobs jobs.jsonl >"$TMPDIR/first.out" 2>&1 &
first=$!
for _ in $(seq 1200); do
  grep -qs '"event":"evaluation","generation":2' "$FARM_RUNS/latest/jobs.jsonl" && break
  sleep 0.05
done
grep -qs '"generation":2' "$FARM_RUNS/latest/jobs.jsonl" || fail "the first run never reached its second generation"
kill -INT -- "-$first"
wait "$first"
status=$?
[ "$status" -eq 130 ] || { cat "$TMPDIR/first.out" >&2; fail "the interrupted run ended with $status, not 130"; }
first_dir="$(readlink -f "$FARM_RUNS/latest")"
grep -q 'MAXFITNESS' "$first_dir/fort.10" && fail "the first run was not interrupted before its end"

"$run" "${options[@]}" --resume >"$TMPDIR/second.out" 2>&1 || { cat "$TMPDIR/second.out" >&2; fail "the resumed run failed"; }
second_dir="$(readlink -f "$FARM_RUNS/latest")"
[ "$first_dir" != "$second_dir" ] || fail "the resumed run did not get a directory of its own"
[ "$(find "$FARM_RUNS" -mindepth 1 -maxdepth 1 -type d | wc -l)" -eq 2 ] || fail "not two run directories: $(ls "$FARM_RUNS")"
for file in fort.10 fort.1 stdout.txt ga.journal seq_d.in seq_t.in jobs.jsonl; do
  [ -e "$first_dir/$file" ] || fail "the first run's $file is gone"
done
[ "$(stat -c %i "$first_dir/ga.journal")" = "$(stat -c %i "$second_dir/ga.journal")" ] \
  || fail "the resumed run did not go on with the first run's journal"
head -n 1 "$second_dir/fort.1" | grep -q 'journal resumed' || fail "the resumed run's log does not say it resumed"

python3 "$support/expected_report.py" "$second_dir/seq_d.in" "$second_dir/seq_t.in" 3 12 4 \
  "$TMPDIR/expected.stdout" "$TMPDIR/expected.fort10"
diff -u "$TMPDIR/expected.stdout" "$second_dir/stdout.txt" >&2 || fail "the resumed run's standard output differs"
diff -u "$TMPDIR/expected.fort10" "$second_dir/fort.10" >&2 || fail "the resumed run's fort.10 differs"

rm -rf "$TMPDIR"
[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "scripts/run: help, refusals, and an interrupted run resumed to the undisturbed report"
