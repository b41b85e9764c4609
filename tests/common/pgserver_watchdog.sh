#!/bin/sh
# Stops the tests' PostgreSQL server in folder $1 (programs in $2) once no
# test program has held it and no client has used it for ten minutes, so
# that a test run that was cut off leaves no server behind; with $3 = remove
# the folder goes too (pgserver_stop.sh stops it). A bounded loop: it
# gives up watching after eight hours. It watches the server that was
# running when it started: one started again has a watchdog of its own.
dir=$1 bin=$2 remove=$3
here=$(dirname "$0")
server=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null)
[ -n "$server" ] || exit 0
idle=0 round=0
while [ $round -lt 1440 ]; do
  sleep 20
  round=$((round + 1))
  [ "$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null)" = "$server" ] || exit 0
  n=$("$bin/psql" -h "$dir" -p 5432 -U tvtest -d postgres -XAtq \
      -c "select count(*) from pg_stat_activity where backend_type = 'client backend' and pid <> pg_backend_pid()" \
      2>/dev/null || echo 0)
  # Unused: no client now, and no test program holds it (between two of
  # its connections a program has none).
  if [ "$n" = 0 ] && flock -n -x "$dir.use" true; then idle=$((idle + 1)); else idle=0; fi
  if [ $idle -ge 30 ]; then
    if [ "$remove" = remove ]; then mode=remove; else mode=keep; fi
    TV_PG_BINDIR=$bin sh "$here/pgserver_stop.sh" "$dir" $mode
    [ -f "$dir/data/postmaster.pid" ] || exit 0
    idle=0
  fi
done
if [ "$remove" = remove ]; then mode=remove; else mode=keep; fi
TV_PG_BINDIR=$bin sh "$here/pgserver_stop.sh" "$dir" $mode
exit 0
