#!/usr/bin/env bash
# Every example of README.md marked to run does run, as shown: each fenced sh block that
# follows a line "<!-- example -->" runs with bash (errexit, pipefail) in a directory of
# its own, which holds the files of the blocks marked "<!-- example-file: NAME -->", the
# installed sample tables, and the project's scripts/ as the repository's root has them.
# The project is installed into a prefix of this test, which stands for /opt/evalfarm in
# the examples and whose bin/ is on PATH; scripts/run builds nothing new (FARM_BUILD) and
# keeps its runs in the example's directory (FARM_RUNS).
#
#   readme_examples.sh CMAKE TOP BUILD_DIR
set -uo pipefail
cmake="$1" top="$2" build="$3"

work="$(mktemp -d "${TMPDIR:-/tmp}/readme.XXXXXX")"
prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || { echo "cannot install into $prefix" >&2; exit 1; }
export PATH="$prefix/bin:$PATH" FARM_BUILD="$build"
unset FARM_LOGDIR

python3 - "$top/README.md" "$work/examples" "$prefix" <<'PY'
import os, re, sys
readme, out, prefix = sys.argv[1:]
os.makedirs(os.path.join(out, "files"))
lines = open(readme).read().split("\n")
examples = 0
i = 0
while i < len(lines):
    mark = re.fullmatch(r"<!-- example(?:-file: (\S+))? -->", lines[i].strip())
    if not mark:
        i += 1
        continue
    start = i + 1
    assert lines[start].startswith("```"), f"README.md:{start + 1}: a marked example is not a fenced block"
    end = next(j for j in range(start + 1, len(lines)) if lines[j].startswith("```"))
    text = "\n".join(lines[start + 1:end]).replace("/opt/evalfarm", prefix) + "\n"
    if mark.group(1):
        open(os.path.join(out, "files", mark.group(1)), "w").write(text)
    else:
        examples += 1
        open(os.path.join(out, f"{examples:02d}.sh"), "w").write(f"# README.md, line {start + 2}\n" + text)
    i = end + 1
print(f"{examples} examples in README.md")
PY

failures=0
for example in "$work"/examples/*.sh; do
  dir="$work/run-$(basename "$example" .sh)"
  mkdir -p "$dir"
  cp "$work"/examples/files/* "$dir/" 2>/dev/null || true
  cp "$prefix"/share/evalfarm/seq_?.in "$dir/"
  ln -s "$top/scripts" "$dir/scripts"
  status=0
  (cd "$dir" && FARM_RUNS="$dir/run" timeout 600 bash -e -o pipefail "$example" >"$dir/out" 2>&1) || status=$?
  if [ "$status" -eq 0 ]; then
    echo "ran $(head -n 1 "$example" | sed 's/^# //')"
  else
    echo "FAIL: $(head -n 1 "$example" | sed 's/^# //') ended with status $status:" >&2
    sed 's/^/  /' "$example" >&2
    tail -n 20 "$dir/out" >&2
    failures=$((failures + 1))
  fi
done
rm -rf "$work"
[ "$failures" -eq 0 ] || exit 1
