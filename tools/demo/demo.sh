#!/usr/bin/env bash
# The demo central server of `make run`: the private MariaDB and FTP servers of the tests
# (tools/testservers/testservers.sh) filled with the demo data set of tools/demo/data, a demo update
# on the FTP server signed with vak-sign-update, and a program folder whose settings point at them.
#
#   demo.sh start <state dir> <program folder> <bin dir>
#       start the servers (or reuse the running ones of <state dir>), load the demo data with the IBA
#       counts' files, publish the update, and point the program folder's settings at the servers
#   demo.sh stop <state dir>
#       stop the servers of <state dir>
#   demo.sh run <build dir> <program folder>
#       what `make run` does: start the servers in demo-server beside the program folder (unless the
#       settings name a central server of the user's own), run Vaktavle3, and stop the servers when the
#       last program using them ends
#
# The publisher key that signs the demo update lies beside the state folder (<state dir>.key) and is
# kept between runs. VAK_DEMO_LIFETIME bounds how long servers live when stop never runs (seconds,
# default one day).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
testservers=$here/../testservers/testservers.sh
data_dir=$here/data
ftp_dir=$here/ftp

say() { echo "demo: $*" >&2; }

usage() {
  echo "usage: $(basename "$0") start <state dir> <program folder> <bin dir> | stop <state dir> | run <build dir> <program folder>" >&2
  exit 2
}

env_value() { sed -n "s/^$1=//p" "$2/servers.env"; }

mysql_root() {
  mariadb --no-defaults -uroot --socket="$(env_value MYSQL_ROOT_SOCKET "$state")" --batch "$@"
}

servers_answer() {
  [ -f "$1/servers.env" ] || return 1
  local socket
  socket=$(env_value MYSQL_ROOT_SOCKET "$1")
  PATH=$PATH:/usr/sbin mariadb-admin --no-defaults -uroot --socket="$socket" ping >/dev/null 2>&1
}

publisher_key() {
  local key=$state.key
  if [ ! -s "$key" ]; then
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$key.new" 2>/dev/null) && mv -f "$key.new" "$key" ||
      { say "cannot make the publisher key $key"; return 1; }
  fi
  openssl pkey -in "$key" -pubout -outform DER 2>/dev/null | base64 -w0
}


# A start that fails (a bootstrap that breaks off on a heavily loaded machine) cleans up after
# itself; one more try.
start_servers() {
  local attempt
  for attempt in 1 2; do
    VAK_TESTSERVERS_LIFETIME=${VAK_DEMO_LIFETIME:-86400} bash "$testservers" start "$state" 9>&- && return 0
    [ $attempt -eq 1 ] && say "the servers did not start; trying once more"
  done
  return 1
}

load_data() {
  local db file
  for db in vaktavlen_dk001 vaktavlen_dk_iba; do
    for file in "$data_dir/$db"/*.sql; do
      [ -f "$file" ] || continue
      mysql_root "$db" <"$file" || { say "demo data $file failed"; return 1; }
    done
  done
  # The running program's version passes the version gate for every feature.
  mysql_root vaktavlen_dk001 -e "REPLACE INTO SYS_PRG_VER (vernum, allow, errormsg) VALUES ('$version_shown', '012345', NULL)"
}

# The work-table file of each demo IBA count, where the IBA download takes it from.
publish_iba_snapshots() {
  local folder
  folder=$(env_value FTP_ROOT "$state")/web/iba_bin
  mysql_root --skip-column-names vaktavlen_dk001 -e "
    SELECT T.id, I.navn, B.obserkode, O.artnr, A.artnavn, O.antal, D.adfkode, O.sex, L.alderkode, P.dragtkode
    FROM IBATAELLING T JOIN vaktavlen_dk_iba.IBA I ON I.lokid = T.ibalok JOIN OBSERDATA B ON B.id = T.obserid
      JOIN IBAOBS O ON O.ibaturid = T.id JOIN ARTDATA A ON A.artnr = O.artnr LEFT JOIN ADF D ON D.adfid = O.adf
      LEFT JOIN ALDER L ON L.alderid = O.alder LEFT JOIN DRAGT P ON P.dragtid = O.dragt
    ORDER BY T.id, O.id" | "$bin/vak-demo-settings" iba-snapshots "$folder" ||
    { say "the IBA counts' files could not be written"; return 1; }
}

publish_update() {
  local root download appfiles date
  root=$(env_value FTP_ROOT "$state")
  download=$root/web/download
  appfiles=$download/appfiles
  mkdir -p "$appfiles" "$download/repfiles"
  date=$(date -r "$program/Vaktavle3" +%Y.%m.%d)
  cat >"$download/Version.inf" <<INF
[EXEFILE]
VERSION=$version
DATE=$date
DESCRIPTION=Vaktavlen $version_shown til demo-serveren.
[TESTEXEFILE]
VERSION=$version
DATE=$date
DESCRIPTION=Vaktavlen $version_shown til demo-serveren (testkanal).
[DOWNLOAD]
REQ_EXEFILE=3.1.0.0
REQ_TESTEXEFILE=3.1.0.0
INF
  cp "$program/Vaktavle3" "$download/Vaktavle3.exe"
  cp "$program/Vaktavle3" "$download/Vaktavle3Test.exe"
  cp "$program/VaktavleExec" "$appfiles/vaktavleexec.exe"
  cp "$ftp_dir/WhatsNew.htm" "$download/WhatsNew.htm"
  cp "$ftp_dir/WhatsNew.htm" "$appfiles/Whatsnew.htm"
  cp "$ftp_dir/pktinfo.htm" "$appfiles/pktinfo.htm"
  cp "$ftp_dir"/repfiles/* "$download/repfiles/"
  local manual=()
  if [ -f "$program/Vaktavle3.pdf" ]; then
    cp "$program/Vaktavle3.pdf" "$appfiles/Vaktavle3.pdf"
    manual=("manual=$appfiles/Vaktavle3.pdf")
  fi
  # The publisher's signed manifest names every file the program may take from the server.
  "$bin/vak-sign-update" "$state.key" "$download" \
    "program=$download/Vaktavle3.exe@$version" "testprogram=$download/Vaktavle3Test.exe@$version" \
    "swaphelper=$appfiles/vaktavleexec.exe" "pointcountnotice=$appfiles/pktinfo.htm" \
    "news=$appfiles/Whatsnew.htm" "latestnews=$download/WhatsNew.htm" "${manual[@]}"
}

cmd_start() {
  [ -x "$program/Vaktavle3" ] || { say "$program/Vaktavle3 is missing (make program)"; return 1; }
  local host
  if ! host=$("$bin/vak-demo-settings" applies "$program"); then
    say "the settings of $program name the central server $host; no demo server"
    return 3
  fi
  local key versions
  key=$(publisher_key)
  versions=$("$bin/vak-demo-settings" version "$program/Vaktavle3")
  version=${versions% *}
  version_shown=${versions#* }
  if servers_answer "$state"; then
    say "reusing the demo server of $state"
  else
    start_servers
    { load_data && publish_iba_snapshots; } || { bash "$testservers" stop "$state"; return 1; }
  fi
  publish_update
  "$bin/vak-demo-settings" write "$program" "$state/servers.env" "$key"
  say "demo server ready: MariaDB on port $(env_value MYSQL_PORT "$state"), FTP on port $(env_value FTP_PORT "$state")"
}

cmd_stop() {
  bash "$testservers" stop "$state"
}

# make run: the servers live while any program started this way runs. Each run holds a shared lock
# on <state>.lock; the first one in (re)starts the servers, the last one out stops them.
cmd_run() {
  local build=$1
  state=$(dirname "$program")/demo-server
  bin=$build/bin
  local uses_demo=1 rc=0 host
  if ! host=$("$bin/vak-demo-settings" applies "$program"); then
    say "the settings name the central server $host: no demo server"
    uses_demo=0
  fi
  if [ $uses_demo -eq 1 ]; then
    exec 9>"$state.lock"
    if flock -n -x 9; then
      # No other run uses the servers: start afresh (a leftover of a run that was killed is stopped).
      bash "$testservers" stop "$state" 9>&- || true
      cmd_start
      flock -s 9
    else
      flock -s 9
      cmd_start
    fi
    trap 'stop_when_last' EXIT
    trap 'exit 130' INT TERM
  fi
  (cd "$program" && ./Vaktavle3) 9>&- || rc=$?
  return $rc
}

stop_when_last() {
  flock -u 9
  if flock -n -x 9; then
    say "stopping the demo server"
    cmd_stop || true
  fi
}

[ $# -ge 2 ] || usage
case "$1" in
  start)
    [ $# -eq 4 ] || usage
    state=$(realpath -m -- "$2"); program=$(realpath -m -- "$3"); bin=$(realpath -m -- "$4")
    cmd_start ;;
  stop)
    [ $# -eq 2 ] || usage
    state=$(realpath -m -- "$2")
    cmd_stop ;;
  run)
    [ $# -eq 3 ] || usage
    program=$(realpath -m -- "$3")
    cmd_run "$(realpath -m -- "$2")" ;;
  *) usage ;;
esac
