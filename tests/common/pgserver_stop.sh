#!/bin/sh
# Stops the PostgreSQL server the tests shared in folder $1 and removes the
# folder ($2 = keep: only stops it), unless a test program still uses it:
# each holds $1.use (a shared lock) while it lives, as the programs of
# another run on the same build do when this run ends first. That run's
# cleanup, or the watchdog, stops it then.
dir=$1 mode=${2:-remove}
[ -n "$dir" ] && [ -d "$dir" ] || exit 0
exec 9>>"$dir.use"
flock -n -x 9 || exit 0
if [ -f "$dir/data/PG_VERSION" ]; then
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$TV_PG_BINDIR" ] && bin=$TV_PG_BINDIR
  how=immediate
  [ "$mode" = keep ] && how=fast
  owner=$(stat -c %U "$dir/data")
  if [ "$(id -u)" -eq 0 ] && [ "$owner" != root ]; then
    runuser -u "$owner" -- "$bin/pg_ctl" -D "$dir/data" -m $how -w stop >/dev/null 2>&1
  else
    "$bin/pg_ctl" -D "$dir/data" -m $how -w stop >/dev/null 2>&1
  fi
fi
# Still under the lock: a program that opened the lock files before they go
# finds them gone once it has its lock, and takes the new ones.
[ "$mode" = keep ] || rm -rf "$dir" "$dir.lock" "$dir.use"
exit 0
