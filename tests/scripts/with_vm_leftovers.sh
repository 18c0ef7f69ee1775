#!/usr/bin/env bash
# The virtual-machine wrapper leaves nothing behind, however its run ends: no temporary
# directory and no daemon or task after a command that succeeds or fails, after a closed
# pipe on its own output, and after SIGINT, SIGTERM or SIGHUP sent to it alone or to its
# whole process group, or to it alone while it makes its temporary directory. Each ending
# is tried ROUNDS times (default 20); the leftovers of each ending are counted and must
# be 0, and every run must end with the status it owes.
#
#   with_vm_leftovers.sh WITH_VM [ROUNDS]
set -uo pipefail
with_vm="$1"
rounds="${2:-20}"

# Every machine of this test lives under its own TMPDIR, so that what is left there, and
# every process that carries a PVM_TMP inside it, is this test's.
TMPDIR="$(mktemp -d "${TMPDIR:-/tmp}/vm-leftovers.XXXXXX")"
export TMPDIR
work="$(mktemp -d)"   # inside TMPDIR: the commands' marks
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

machine_dirs() { find "$TMPDIR" -maxdepth 1 -name 'farm-vm.*' | wc -l; }
machine_processes() { grep -slzF "PVM_TMP=$TMPDIR/farm-vm." /proc/[0-9]*/environ 2>/dev/null | wc -l; }

# Waits (up to 60 s) for the command of a run to have started, that is for the machine to be up.
wait_for_mark() {
  local _
  for _ in $(seq 1200); do [ -e "$1" ] && return 0; sleep 0.05; done
  return 1
}

# One ending, ROUNDS times; RUN is a function that makes one run and checks its status.
try_ending() {
  local name="$1" run="$2" i
  for ((i = 1; i <= rounds; i++)); do "$run" "$i"; done
  # A daemon that outlived its wrapper would hold on to its directory; give any such
  # straggler the moment a halt takes, then count.
  sleep 0.2
  local dirs processes
  dirs="$(machine_dirs)"
  processes="$(machine_processes)"
  echo "$name: $rounds runs, $dirs temporary directories and $processes daemons or tasks left"
  [ "$dirs" -eq 0 ] && [ "$processes" -eq 0 ] || fail "$name left something behind"
  # The next ending counts only its own leftovers.
  rm -rf "$TMPDIR"/farm-vm.*
  local left
  left="$(grep -slzF "PVM_TMP=$TMPDIR/farm-vm." /proc/[0-9]*/environ 2>/dev/null | sed -E 's|/proc/([0-9]+)/environ|\1|')"
  # shellcheck disable=SC2086
  [ -z "$left" ] || kill -9 $left 2>/dev/null
}

expect_status() {  # what status wanted
  [ "$2" -eq "$3" ] || fail "$1: status $2, expected $3"
}

normal_exit() { "$with_vm" -- true; expect_status "normal exit" $? 0; }
failing_command() { "$with_vm" -- false 2>/dev/null; expect_status "failing command" $? 1; }
# The failure makes the wrapper write the daemon's log on its standard error, which no one reads.
closed_pipe() {
  "$with_vm" -- false 2>&1 | true
  expect_status "closed pipe" "${PIPESTATUS[0]}" 1
}

# A command that marks its start, then waits far longer than the test does. A job of
# this script would start with SIGINT ignored, as the wrapper then leaves it: the wrapper
# is started as from a terminal, where SIGINT reaches it.
start_waiting_run() {  # MARK [setsid]
  local mark="$1"
  rm -f "$mark"
  local start=(env --default-signal=INT)
  [ "${2:-}" != setsid ] || start=(setsid "${start[@]}")
  "${start[@]}" "$with_vm" -- sh -c 'touch "$1"; exec sleep 300' sh "$mark" 2>/dev/null &
  waiting_pid=$!
  wait_for_mark "$mark" || fail "the command of a run never started"
}

signal_run() {  # SIGNAL alone|group ROUND
  local signal="$1" target="$2" status
  if [ "$target" = group ]; then
    start_waiting_run "$work/mark" setsid
    kill -s "$signal" -- "-$waiting_pid"
  else
    start_waiting_run "$work/mark"
    kill -s "$signal" "$waiting_pid"
  fi
  wait "$waiting_pid"
  status=$?
  expect_status "$signal to the wrapper ($target)" "$status" $((128 + $(kill -l "$signal")))
}

# A signal that comes while the wrapper makes its temporary directory, before it knows
# the directory's name: a mktemp in front of the real one makes the directory, signals
# the wrapper (its parent) and only then hands the name over.
fake_bin="$work/fake-bin"
mkdir -p "$fake_bin"
cat > "$fake_bin/mktemp" <<FAKE
#!/bin/sh
made="\$($(command -v mktemp) "\$@")" || exit
kill -s "\$SIGNAL_AT_MKTEMP" "\$PPID"
echo "\$made"
FAKE
chmod +x "$fake_bin/mktemp"
signal_at_mktemp() {  # SIGNAL ROUND
  local status
  SIGNAL_AT_MKTEMP="$1" PATH="$fake_bin:$PATH" "$with_vm" -- true 2>/dev/null
  status=$?
  expect_status "SIG$1 as the directory is made" "$status" $((128 + $(kill -l "$1")))
}

try_ending "normal exit" normal_exit
try_ending "failing command" failing_command
try_ending "closed pipe on its output" closed_pipe
for signal in INT TERM HUP; do
  for target in alone group; do
    # shellcheck disable=SC2317
    run() { signal_run "$signal" "$target" "$1"; }
    try_ending "SIG$signal to the wrapper ($target)" run
  done
done

for signal in INT TERM HUP; do
  # shellcheck disable=SC2317
  run() { signal_at_mktemp "$signal" "$1"; }
  try_ending "SIG$signal as the temporary directory is made" run
done

rm -rf "$TMPDIR"
if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "nothing was left behind"
