#!/usr/bin/env bash
# Runs a command in DIR, emptied first, so that the files a test reads are its own run's:
#   in_fresh_dir.sh DIR COMMAND [ARGS...]
set -euo pipefail
dir="$1"
shift
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
exec "$@"
