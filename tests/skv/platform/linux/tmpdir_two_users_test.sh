#!/usr/bin/env bash
# The private working folder against another user: run as an unprivileged
# victim, the stand-in for skv must never write through a link that another
# user controls or planted, whether TMPDIR names such a link, runs through a
# folder another user owns, or the folder holds links under working names.
# Needs root (to act as two users); CI runs as root.
# Usage: tmpdir_two_users_test.sh <temp_folder_probe program>
set -euo pipefail
probe="$1"

if [ "$(id -u)" != 0 ]; then
  echo "SKIP: acting as two users needs root (CI runs the tests as root)"
  exit 77
fi
for tool in setpriv useradd; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (util-linux, passwd)"; exit 77; }
done
victim=skyvane-victim
other=skyvane-other
for user in "$victim" "$other"; do
  id "$user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
done

work="$(mktemp -d /tmp/skv-two-users-XXXXXX)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# The probe must be readable by the victim wherever the build tree is.
install -m 755 "$probe" "$work/probe"

as() { local user="$1"; shift; setpriv --reuid="$user" --regid="$user" --clear-groups "$@"; }
fail() { echo "FAIL: $*"; exit 1; }

# The victim: a home with a file worth protecting and a private folder.
home="$work/home"
install -d -m 700 -o "$victim" -g "$victim" "$home" "$home/tmp" "$home/.cache"
as "$victim" sh -c "printf precious > '$home/.bashrc'"
# The other user's area: a trap folder whose working names point at the
# victim's file, and a link the other user can swap at will.
area="$work/area"
install -d -m 755 -o "$other" -g "$other" "$area" "$area/trap" "$area/parent"
for name in temp.gif temp.png temp.bmp wallpaper-2.bmp skvurl.dat; do
  as "$other" ln -s "$home/.bashrc" "$area/trap/$name"
done
as "$other" ln -s "$home/tmp" "$area/link"
# A folder of the victim's inside a folder the other user owns (can be renamed away).
install -d -m 700 -o "$victim" -g "$victim" "$area/parent/victimtmp"

# run_probe <TMPDIR> <swap command...>: starts the probe as the victim, lets
# the swap command run as the other user once the folder is chosen, and sets
# used (the folder the probe chose) and result.
run_probe() {
  local tmpdir="$1"; shift
  rm -f "$work/go"
  as "$victim" env -i HOME="$home" XDG_CACHE_HOME="$home/.cache" TMPDIR="$tmpdir" \
    "$work/probe" "$work/go" >"$work/out" 2>"$work/err" &
  local pid=$!
  local tries=100
  while [ ! -s "$work/out" ] && ((tries-- > 0)); do sleep 0.1; done
  if [ $# -gt 0 ]; then as "$other" "$@"; fi
  touch "$work/go"
  wait "$pid" || true
  used="$(sed -n 1p "$work/out")"
  result="$(sed -n 2p "$work/out")"
}
untouched() { [ "$(cat "$home/.bashrc")" = precious ] || fail "$1: the victim's file was written through a link"; }

# 1. TMPDIR is a link the other user owns, swapped to the trap after start-up.
run_probe "$area/link" ln -sfn "$area/trap" "$area/link"
untouched "a swapped link"
[ "$used" = "$home/.cache/skyvane/tmp/" ] || fail "a link of another user was used: '$used'"
[ "$result" = written ] || fail "nothing was written in the fallback folder: $(cat "$work/err")"
grep -q "belongs to another user" "$work/err" || fail "no sentence on stderr: $(cat "$work/err")"

# 2. TMPDIR inside a folder of the other user, replaced by the trap after start-up.
run_probe "$area/parent/victimtmp" sh -c \
  "mv '$area/parent/victimtmp' '$area/parent/old' && ln -s '$area/trap' '$area/parent/victimtmp'"
untouched "a folder renamed away"
[ "$used" = "$home/.cache/skyvane/tmp/" ] || fail "a folder another user can rename was used: '$used'"

# 3. The victim's own link to the private folder is resolved once; links
#    planted under the working names there are replaced, not followed.
as "$victim" ln -s "$home/tmp" "$home/tmplink"
for name in temp.gif temp.png temp.bmp wallpaper-2.bmp skvurl.dat; do
  ln -s "$home/.bashrc" "$home/tmp/$name"
done
run_probe "$home/tmplink"
untouched "links planted in the folder"
[ "$used" = "$home/tmp/" ] || fail "the victim's own folder was not used by its real path: '$used'"
[ "$result" = written ] || fail "the working files were not written: $(cat "$work/err")"
for name in temp.gif temp.png temp.bmp wallpaper-2.bmp skvurl.dat; do
  [ -f "$home/tmp/$name" ] && [ ! -L "$home/tmp/$name" ] || fail "$name is not a new file"
done
echo "PASS: swapped link, renamed folder and planted links write nothing through them"
