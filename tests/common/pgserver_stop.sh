#!/bin/sh
# Stops the PostgreSQL server the tests shared in folder $1 and removes it.
dir=$1
[ -n "$dir" ] && [ -d "$dir/data" ] || exit 0
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$TV_PG_BINDIR" ] && bin=$TV_PG_BINDIR
owner=$(stat -c %U "$dir/data")
if [ "$(id -u)" -eq 0 ] && [ "$owner" != root ]; then
  runuser -u "$owner" -- "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1
else
  "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1
fi
rm -rf "$dir" "$dir.lock"
exit 0
