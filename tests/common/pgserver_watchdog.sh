#!/bin/sh
# Stops the tests' PostgreSQL server in folder $1 (programs in $2, run as
# user $3 when given) once no client has used it for ten minutes, so that a
# test run that was cut off leaves no server behind; with $4 = remove the
# folder goes too. A bounded loop: it gives up watching after eight hours.
dir=$1 bin=$2 runas=$3 remove=$4
idle=0 round=0
while [ $round -lt 1440 ]; do
  sleep 20
  round=$((round + 1))
  [ -f "$dir/data/postmaster.pid" ] || exit 0
  n=$("$bin/psql" -h "$dir" -p 5432 -U tvtest -d postgres -XAtq \
      -c "select count(*) from pg_stat_activity where backend_type = 'client backend' and pid <> pg_backend_pid()" \
      2>/dev/null || echo 0)
  if [ "$n" = 0 ]; then idle=$((idle + 1)); else idle=0; fi
  [ $idle -ge 30 ] && break
done
# Under the lock a starting test takes, so that none meets a server stopping.
if [ -n "$runas" ]; then
  flock "$dir.lock" runuser -u "$runas" -- "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1
else
  flock "$dir.lock" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1
fi
if [ "$remove" = remove ]; then rm -rf "$dir" "$dir.lock"; fi
exit 0
