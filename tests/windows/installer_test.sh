#!/usr/bin/env bash
# The Windows installer under Wine: a silent per-user installation into a
# folder of this test (with blanks in its name) puts the programs, icons and
# databases there, lists the uninstaller among the user's programs, makes the
# Start-menu entries and (with skv.exe) the Run value; the installed placefix
# corrects the installed places database; a silent uninstallation removes
# every file it installed and its registry entries and keeps the user's
# preference record and message log, which /REMOVESETTINGS removes as well.
# Usage: installer_test.sh INSTALLER WINE_RUN PREFIX WITH_SKV(0|1)
set -euo pipefail
installer=$1
wine_run=$2
prefix=$3
with_skv=$4
export WINEPREFIX="$prefix" WINEDEBUG=-all
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
target="$work/Sky vane programs"
"$wine_run" "$prefix" --start
target_win=$(wine winepath -w "$target" 2>/dev/null | tr -d '\r')
installer_win=$(wine winepath -w "$installer" 2>/dev/null | tr -d '\r')

# NSIS takes /D= unquoted, as the rest of the command line: run it from a
# batch file so that Wine does not quote the folder's blanks.
run_batch() {
  printf '@echo off\r\n%s\r\nexit /b %%errorlevel%%\r\n' "$1" >"$work/run.bat"
  "$wine_run" "$prefix" cmd /c "$(wine winepath -w "$work/run.bat" 2>/dev/null | tr -d '\r')"
}
reg_value() {  # KEY VALUE: prints the value's data, or nothing
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v v="$2" '$1 == v { $1 = ""; $2 = ""; sub(/^  /, ""); print }'
}
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Skyvane'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
start_menu() { find "$prefix/drive_c/users" -path '*Start Menu/Programs/Skyvane' -type d 2>/dev/null | head -n1; }

installed_files=(placefix.exe goodcloud.ico badcloud.ico Uninstall.exe database/places.mdb
                 database/zip.mdb database/catalogue.json database/user/userdb.mdb)
[ "$with_skv" = 1 ] && installed_files+=(skv.exe)

install() {
  run_batch "\"$installer_win\" /S /D=$target_win" || fail "the silent installation failed ($?)"
  for f in "${installed_files[@]}"; do
    [ -s "$target/$f" ] || fail "$f was not installed"
  done
  [ -d "$target/temp" ] || fail "the message log folder temp was not made"
  [ "$(reg_value "$uninstall_key" UninstallString)" = "\"$target_win\\Uninstall.exe\"" ] ||
    fail "the uninstaller is not listed: '$(reg_value "$uninstall_key" UninstallString)'"
  [ "$(reg_value "$uninstall_key" DisplayName)" = Skyvane ] || fail "no display name"
  menu=$(start_menu)
  [ -n "$menu" ] && [ -f "$menu/Uninstall Skyvane.lnk" ] || fail "no Start-menu entry for the uninstaller"
  if [ "$with_skv" = 1 ]; then
    [ -f "$menu/Skyvane.lnk" ] || fail "no Start-menu entry for Skyvane"
    [ "$(reg_value "$run_key" Skyvane)" = "\"$target_win\\skv.exe\"" ] ||
      fail "no start at login: '$(reg_value "$run_key" Skyvane)'"
  fi
}

# Runs the uninstaller silently and waits for it: it restarts itself from
# the temporary folder, so Wine returns before the files are gone.
uninstall() {
  run_batch "\"$target_win\\Uninstall.exe\" /S $1" || fail "the silent uninstallation failed"
  for _ in $(seq 150); do
    [ -e "$target/Uninstall.exe" ] || break
    sleep 0.2
  done
  [ ! -e "$target/Uninstall.exe" ] || fail "the uninstaller did not remove itself"
  # It removes its folders last.
  for _ in $(seq 50); do
    [ -e "$target/database/places.mdb" ] || break
    sleep 0.2
  done
  for f in "${installed_files[@]}"; do
    [ "$f" = database/user/userdb.mdb ] && continue
    [ ! -e "$target/$f" ] || fail "$f is left after uninstalling"
  done
  [ -z "$(reg_value "$uninstall_key" UninstallString)" ] || fail "the uninstaller is still listed"
  [ -z "$(reg_value "$run_key" Skyvane)" ] || fail "the Run value is left"
  [ -z "$(start_menu)" ] || fail "the Start-menu folder is left"
}

install
# The installed placefix works in the installed folder, which the user can write.
out=$(run_batch "\"$target_win\\placefix.exe\"" 2>&1) || fail "installed placefix failed: $out"
case "$out" in *"corrected Dade County"*) ;; *) fail "placefix said: $out" ;; esac
printf 'message' >"$target/temp/message.dat"

uninstall ""
[ -s "$target/database/user/userdb.mdb" ] || fail "the preference record was removed"
[ "$(cat "$target/temp/message.dat")" = message ] || fail "the message log was removed"
[ "$(find "$target" -type f | wc -l)" = 2 ] || fail "more than the user's files left: $(find "$target" -type f)"

# A new installation keeps the preference record; /REMOVESETTINGS removes it.
install
uninstall /REMOVESETTINGS
[ ! -e "$target" ] || fail "files left after removing the settings too: $(find "$target")"
echo "installer: installed, uninstalled and kept the user's files as asked"
