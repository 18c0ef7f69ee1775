#!/usr/bin/env bash
# The Debian package, used as on a fresh host: cpack makes it from this build; it is
# installed with dpkg into a copy of this machine's root (an overlay in a mount namespace
# of its own, so the machine itself is never changed), where the installed master runs on
# the installed tables inside the installed wrapper, Python imports the installed package,
# and a C program built with pkg-config alone runs; then the package is purged, and
# nothing of it may be left in that root.
#
#   debian_package.sh CPACK BUILD_DIR WORK_DIR SUPPORT_DIR HERE
#
# Needs root (mount namespaces, dpkg); elsewhere it reports itself skipped (77).
set -euo pipefail
cpack="$1" build="$2" work="$3" support="$4" here="$5"
fail() { echo "debian_package: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "debian_package: needs root; skipped"; exit 77; }
command -v dpkg-shlibdeps >/dev/null || { echo "debian_package: dpkg-shlibdeps not found (dpkg-dev); skipped"; exit 77; }

rm -rf "$work"
mkdir -p "$work"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$(ls "$work"/cpack/evalfarm_*.deb)"
version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
[ "$(basename "$deb")" = "evalfarm_${version}_$(dpkg --print-architecture).deb" ] || fail "the package is named $(basename "$deb")"
cp "$deb" "$work/evalfarm.deb"
echo "made $(basename "$deb")"

# What it holds and what it asks of the host.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > "$work/contents"
for path in /usr/bin/master /usr/bin/evalfarm-vm /usr/libexec/evalfarm/vx /usr/share/man/man1/master.1 \
            /usr/share/evalfarm/seq_d.in /usr/share/evalfarm/seq_t.in /usr/include/evalfarm.h \
            /usr/include/communicate/c_api/communicate.h /usr/share/doc/evalfarm/tables.md; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
grep -qE '/libevalfarm\.so\.0$' "$work/contents" || fail "the package lacks libevalfarm.so.0"
grep -qE '/python3/dist-packages/evalfarm/_location\.py$' "$work/contents" || fail "the package lacks the Python package"
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in pvm libpvm3 python3; do
  grep -qE "(^|, )$needed( |,|$)" <<< "$depends" || fail "Depends does not name $needed: $depends"
done
echo "it holds the programs, libraries, headers, Python package, manual page and tables; Depends: $depends"

# The run it must give: the master's own run on the installed tables.
dpkg-deb -x "$deb" "$work/extracted"
python3 "$support/expected_report.py" "$work/extracted/usr/share/evalfarm/seq_d.in" \
  "$work/extracted/usr/share/evalfarm/seq_t.in" 1 12 12 "$work/expected.stdout" "$work/expected.fort10"
cp "$here/pc_linked.c" "$work/"

# Inside the copy of the root, as an administrator and a user would.
cat > "$work/on_the_host.sh" <<'INNER'
set -euo pipefail
t=/evalfarm-test
dpkg -i "$t/evalfarm.deb" >"$t/dpkg-install.log" 2>&1 || { cat "$t/dpkg-install.log" >&2; exit 1; }
mkdir -p /tmp/evalfarm-run && cd /tmp/evalfarm-run
cp /usr/share/evalfarm/seq_d.in /usr/share/evalfarm/seq_t.in .
FARM_LOGDIR=/tmp/evalfarm-run/logs evalfarm-vm -- master >stdout 2>stderr || { cat stderr >&2; exit 1; }
cp stdout fort.10 "$t/"
ls logs | grep -c '^vx_std' >"$t/worker-logs"
env -u PYTHONDONTWRITEBYTECODE /usr/bin/python3 -c 'import evalfarm, evalfarm._library as l; print(l.lib._name)' >"$t/python-library"
cc "$t/pc_linked.c" -o /tmp/pc_linked $(pkg-config --cflags --libs evalfarm)
env -u LD_LIBRARY_PATH /tmp/pc_linked >"$t/pc_linked.out"
rm -rf /tmp/evalfarm-run /tmp/pc_linked
dpkg --purge evalfarm >"$t/dpkg-purge.log" 2>&1 || { cat "$t/dpkg-purge.log" >&2; exit 1; }
INNER

# The copy: the machine's root as the lower layer of an overlay whose upper layer is a
# tmpfs of this namespace; everything written lands there and goes with the namespace.
cat > "$work/in_namespace.sh" <<'OUTER'
set -euo pipefail
work="$1"
layers="$(mktemp -d)"
mount -t tmpfs evalfarm-test "$layers"
mkdir "$layers/upper" "$layers/work" "$layers/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$layers/upper,workdir=$layers/work" "$layers/root"
for fs in proc sys dev; do mount --rbind "/$fs" "$layers/root/$fs"; done
mkdir -p "$layers/root/evalfarm-test"
mount --bind "$work" "$layers/root/evalfarm-test"
status=0
chroot "$layers/root" /bin/bash /evalfarm-test/on_the_host.sh || status=$?
# Everything the package, its use and its removal left in the root, but for dpkg's and
# the system's own bookkeeping: files and links written, files of the machine removed
# (the overlay's whiteouts), and directories the machine does not have.
bookkeeping='^/(var/lib/dpkg|var/log|var/cache|tmp|root|evalfarm-test)(/|$)|^/etc/ld\.so\.cache$'
(cd "$layers/upper" && find . -mindepth 1 \( -type f -o -type l -o -type c \) | sed 's|^\.||' |
   grep -vE "$bookkeeping" || true) >"$work/left-in-root"
(cd "$layers/upper" && find . -mindepth 1 -type d | sed 's|^\.||' | grep -vE "$bookkeeping" |
   while read -r dir; do [ -d "$dir" ] || echo "$dir (a directory)"; done) >>"$work/left-in-root"
umount -R "$layers/root"
umount "$layers"
rmdir "$layers"
exit "$status"
OUTER
unshare --mount --propagation private bash "$work/in_namespace.sh" "$work" \
  || fail "installing, using or removing the package failed in the copy of the root"

diff -u "$work/expected.stdout" "$work/stdout" >&2 || fail "the installed master's standard output differs"
diff -u "$work/expected.fort10" "$work/fort.10" >&2 || fail "the installed master's fort.10 differs"
[ "$(cat "$work/worker-logs")" -eq 12 ] || fail "the installed vx wrote $(cat "$work/worker-logs") logs, not 12"
echo "the installed master, wrapper, vx and tables: the expected report"
grep -qxE '/usr/lib/(.*/)?python3/dist-packages/evalfarm/\.\./\.\./\.\./(.*/)?libevalfarm\.so\.0|/usr/lib/(.*/)?libevalfarm\.so\.0' \
  "$work/python-library" || fail "Python loaded $(cat "$work/python-library"), not the installed library"
echo "Python imports the installed package, which loads $(cat "$work/python-library")"
grep -q '^libevalfarm loaded' "$work/pc_linked.out" || fail "the pkg-config program did not run"
echo "a C program built with pkg-config alone runs without LD_LIBRARY_PATH"

[ ! -s "$work/left-in-root" ] || { cat "$work/left-in-root" >&2; fail "the removal left these behind"; }
echo "purged: nothing of the package left"
