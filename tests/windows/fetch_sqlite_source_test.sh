#!/usr/bin/env bash
# scripts/fetch-sqlite-source gives an empty folder a usable SQLite
# amalgamation from Debian's source package: sqlite3.c and sqlite3.h are
# made, a program built on them opens a database and reports the version
# the header names, and a second run leaves the finished result alone.
# The source package comes from the download the build already used, so the
# test needs no network. Usage: fetch_sqlite_source_test.sh SOURCE_DIR DOWNLOADS
set -euo pipefail
source_dir=$1
downloads=$2
if ! compgen -G "$downloads/sqlite3_*.dsc" >/dev/null; then
  echo "SKIP: no SQLite source package in $downloads (scripts/install-deps fetches it)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

SKYVANE_SQLITE_DOWNLOADS="$downloads" "$source_dir/scripts/fetch-sqlite-source" "$work/sqlite"
result="$work/sqlite/amalgamation"
for file in sqlite3.c sqlite3.h; do
  [ -s "$result/$file" ] || { echo "FAIL: $file was not made in $result"; exit 1; }
done
if compgen -G "$work/sqlite/*" | grep -qv '/amalgamation$'; then
  echo "FAIL: the run left working files beside the result:"; ls "$work/sqlite"; exit 1
fi

cat >"$work/probe.c" <<'C'
#include <stdio.h>
#include <string.h>
#include "sqlite3.h"
int main(void) {
    sqlite3* db = NULL;
    sqlite3_stmt* st = NULL;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) return 1;
    if (sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES ('Dade');", NULL, NULL, NULL) != SQLITE_OK) return 2;
    if (sqlite3_prepare_v2(db, "SELECT sqlite_version() || ' ' || a FROM t", -1, &st, NULL) != SQLITE_OK) return 3;
    if (sqlite3_step(st) != SQLITE_ROW) return 4;
    printf("%s\n", (const char*)sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return sqlite3_close(db) == SQLITE_OK ? 0 : 5;
}
C
cc -O0 -w -I"$result" "$work/probe.c" "$result/sqlite3.c" -o "$work/probe" -lpthread -lm
header_version="$(sed -n 's/^#define SQLITE_VERSION *"\(.*\)"$/\1/p' "$result/sqlite3.h")"
answer="$("$work/probe")"
[ "$answer" = "$header_version Dade" ] || {
  echo "FAIL: the built SQLite answered '$answer', expected '$header_version Dade'"
  exit 1
}

stamp="$(stat -c %Y.%i "$result/sqlite3.c")"
SKYVANE_SQLITE_DOWNLOADS="$work/none" "$source_dir/scripts/fetch-sqlite-source" "$work/sqlite"
[ "$(stat -c %Y.%i "$result/sqlite3.c")" = "$stamp" ] || { echo "FAIL: a second run made the amalgamation again"; exit 1; }
echo "PASS: SQLite $header_version made from its source package into an empty folder"
