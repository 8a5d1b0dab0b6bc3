#!/usr/bin/env bash
# Private central-server stand-ins for the tests: a MariaDB server and an FTP server on loopback,
# free ports, every file below one state folder.
#
#   testservers.sh start <statedir>   start both, load the schema, write <statedir>/servers.env
#   testservers.sh stop <statedir>    stop exactly what start started and remove <statedir>
#   testservers.sh crash-mysql <statedir>    kill the MariaDB server at once (as a crash would)
#   testservers.sh restart-mysql <statedir>  start it again on its data, port and socket
#
# servers.env holds KEY=VALUE lines: MYSQL_HOST MYSQL_PORT MYSQL_USER MYSQL_PASSWORD MYSQL_DB_OBS
# MYSQL_DB_IBA MYSQL_ROOT_SOCKET FTP_HOST FTP_PORT FTP_USER FTP_PASSWORD FTP_ROOT TLS_CA_FILE
# TLS_OTHER_CA_FILE.
# Both servers offer TLS with a certificate for 127.0.0.1 signed by a certificate authority made at
# start (TLS_CA_FILE); TLS_OTHER_CA_FILE is another authority that signed nothing, for tests of a
# certificate that does not verify. The FTP server offers explicit TLS and moves listings and files
# only over TLS.
# Passwords are made fresh for every start. A watchdog stops the servers and removes the state after
# VAK_TESTSERVERS_LIFETIME seconds (default 85 minutes) when stop never runs.
# Processes are found by their pid files and checked against their command line; nothing is
# ever stopped by name.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
script=$here/$(basename "${BASH_SOURCE[0]}")
schema_dir=$here/schema
lifetime=${VAK_TESTSERVERS_LIFETIME:-5100}

db_obs=vaktavlen_dk001
db_iba=vaktavlen_dk_iba
mysql_user=vaktavlen_lqs
ftp_user=vaktavlen_dk
# Neither ONLY_FULL_GROUP_BY (the client groups by a key and selects the other columns) nor
# NO_AUTO_VALUE_ON_ZERO (an insert that gives the key 0 gets a new id).
sql_mode=STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION
python=/usr/bin/python3 # Debian's own: the FTP server module lives there

marker_file=.vak-testservers
# Options both the bootstrap and the server need to agree on.
mariadb_common=(--lower-case-table-names=1 --innodb-log-file-size=16M --innodb-use-native-aio=0)

say() { echo "testservers: $*" >&2; }

usage() {
  echo "usage: $(basename "$0") start|stop <statedir>" >&2
  exit 2
}

free_port() {
  "$python" -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])'
}

random_password() {
  od -An -N16 -tx1 /dev/urandom | tr -d ' \n'
}

# Prints the pid recorded in <pidfile> when that process is alive and its command line contains
# <mark>; prints nothing otherwise (gone, a zombie, or the number reused by someone else).
owned_pid() {
  local pidfile=$1 mark=$2 pid cmd
  [ -f "$pidfile" ] || return 0
  pid=$(tr -dc '0-9' <"$pidfile")
  [ -n "$pid" ] && [ "$pid" != "$$" ] || return 0
  cmd=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") || return 0
  case "$cmd" in *"$mark"*) echo "$pid" ;; esac
}

# Stops the process of <pidfile> (when it is ours): TERM, a short wait, then KILL.
stop_owned() {
  local pidfile=$1 mark=$2 pid i
  pid=$(owned_pid "$pidfile" "$mark")
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for ((i = 0; i < 100; i++)); do
    [ -n "$(owned_pid "$pidfile" "$mark")" ] || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  for ((i = 0; i < 50; i++)); do
    [ -n "$(owned_pid "$pidfile" "$mark")" ] || return 0
    sleep 0.1
  done
  say "process $pid did not end"
}

# Stops every process that start recorded below <state> and removes the state.
stop_all() {
  local state=$1
  [ -d "$state" ] || return 0
  if [ ! -f "$state/$marker_file" ]; then
    say "$state was not made by this script; leaving it alone"
    return 1
  fi
  stop_owned "$state/ftp.pid" "$state/ftp-root"
  stop_owned "$state/mysql/mariadbd.pid" "$state/mysql/data"
  stop_owned "$state/watchdog.pid" "watchdog $state"
  if [ -f "$state/socketdir" ]; then
    local sockdir
    sockdir=$(cat "$state/socketdir")
    case "$sockdir" in /tmp/vak-mysql.*) rm -rf -- "$sockdir" ;; esac
  fi
  rm -rf -- "$state"
}

# A certificate authority, the servers' certificate for 127.0.0.1 signed by it, and an unrelated
# authority, below <state>/tls.
make_tls() {
  local tls=$state/tls log=$state/tls/openssl.log
  # Elliptic-curve keys: made in milliseconds, so the start stays fast.
  local key=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  mkdir -p "$tls"
  {
    openssl req -x509 "${key[@]}" -days 2 -subj "/CN=Vaktavlen test CA" \
      -keyout "$tls/ca.key" -out "$tls/ca.pem" &&
      openssl req "${key[@]}" -subj "/CN=127.0.0.1" -keyout "$tls/server.key" -out "$tls/server.csr" &&
      printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
        >"$tls/server.ext" &&
      openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial -days 2 \
        -extfile "$tls/server.ext" -out "$tls/server.pem" &&
      openssl req -x509 "${key[@]}" -days 2 -subj "/CN=Another test CA" \
        -keyout "$tls/other-ca.key" -out "$tls/other-ca.pem"
  } >"$log" 2>&1 || { show_log_tail "$log"; say "making the TLS certificates failed"; return 1; }
  chmod 600 "$tls"/*.key
}

show_log_tail() {
  [ -f "$1" ] && tail -n 30 "$1" >&2 || true
}

mysql_root() {
  mariadb --no-defaults -uroot --socket="$socket" --batch --skip-column-names "$@"
}

start_mariadb() {
  local datadir=$state/mysql/data
  local userarg=()
  [ "$(id -u)" -eq 0 ] && userarg=(--user=root)
  # The bootstrap can fail on a heavily loaded machine; a fresh data folder and another try usually works.
  local try
  for ((try = 1; ; try++)); do
    rm -rf "$datadir" && mkdir -p "$datadir"
    mariadb-install-db --no-defaults --datadir="$datadir" "${userarg[@]}" \
      --auth-root-authentication-method=normal --skip-test-db --skip-name-resolve \
      "${mariadb_common[@]}" >"$state/mysql/install.log" 2>&1 && break
    if ((try >= 3)); then
      show_log_tail "$state/mysql/install.log"; say "mariadb-install-db failed"; return 1
    fi
    say "mariadb-install-db failed (try $try); trying again"
  done

  local attempt
  for ((attempt = 0; attempt < 5; attempt++)); do
    mysql_port=$(free_port)
    : >"$state/mysql/error.log"
    launch_mariadbd && return 0
    [ $? -eq 2 ] || return 1
    say "port $mysql_port was taken; trying another"
  done
  say "no free port for MariaDB"
  return 1
}

# Starts mariadbd on $mysql_port and $socket over the data folder made before; answers 2 when the port
# was taken.
launch_mariadbd() {
  local datadir=$state/mysql/data i pid
  local userarg=()
  [ "$(id -u)" -eq 0 ] && userarg=(--user=root)
  mariadbd --no-defaults --datadir="$datadir" "${userarg[@]}" \
    --bind-address=127.0.0.1 --port="$mysql_port" --socket="$socket" \
    --pid-file="$state/mysql/server.pid" --log-error="$state/mysql/error.log" \
    --tmpdir="$state/mysql/tmp" --secure-file-priv="$state/mysql/tmp" \
    --skip-log-bin --skip-name-resolve --skip-performance-schema \
    --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --sql-mode="$sql_mode" --default-storage-engine=InnoDB \
    --innodb-buffer-pool-size=64M --innodb-flush-log-at-trx-commit=2 --innodb-doublewrite=0 \
    --ssl-ca="$state/tls/ca.pem" --ssl-cert="$state/tls/server.pem" --ssl-key="$state/tls/server.key" \
    --max-connections=200 --max-allowed-packet=64M \
    "${mariadb_common[@]}" </dev/null >>"$state/mysql/error.log" 2>&1 &
  pid=$!
  echo "$pid" >"$state/mysql/mariadbd.pid"
  for ((i = 0; i < 1800; i++)); do
    mariadb-admin --no-defaults -uroot --socket="$socket" ping >/dev/null 2>&1 && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    show_log_tail "$state/mysql/error.log"
    say "MariaDB did not answer in time"
    return 1
  fi
  grep -q -i "address already in use" "$state/mysql/error.log" && return 2
  show_log_tail "$state/mysql/error.log"
  say "MariaDB did not start"
  return 1
}

# The port and socket start wrote into servers.env.
read_env() {
  mysql_port=$(sed -n 's/^MYSQL_PORT=//p' "$state/servers.env")
  socket=$(sed -n 's/^MYSQL_ROOT_SOCKET=//p' "$state/servers.env")
  [ -n "$mysql_port" ] && [ -n "$socket" ] || { say "$state/servers.env is missing or incomplete"; exit 1; }
}

cmd_crash_mysql() {
  [ -f "$state/$marker_file" ] || { say "$state was not made by this script"; exit 1; }
  local pid i
  pid=$(owned_pid "$state/mysql/mariadbd.pid" "$state/mysql/data")
  [ -n "$pid" ] || { say "MariaDB is not running"; exit 1; }
  kill -KILL "$pid"
  for ((i = 0; i < 100; i++)); do
    [ -n "$(owned_pid "$state/mysql/mariadbd.pid" "$state/mysql/data")" ] || return 0
    sleep 0.1
  done
  say "MariaDB did not end"
  exit 1
}

cmd_restart_mysql() {
  export PATH=$PATH:/usr/sbin
  [ -f "$state/$marker_file" ] || { say "$state was not made by this script"; exit 1; }
  read_env
  [ -z "$(owned_pid "$state/mysql/mariadbd.pid" "$state/mysql/data")" ] || { say "MariaDB is running"; exit 1; }
  launch_mariadbd || { say "MariaDB did not start again"; exit 1; }
}

setup_databases() {
  mysql_root <<SQL
-- Only root over the private socket; the test account over TCP.
DELETE FROM mysql.global_priv WHERE User = '' OR (User = 'root' AND Host <> 'localhost');
FLUSH PRIVILEGES;
CREATE DATABASE $db_obs CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE DATABASE $db_iba CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE USER '$mysql_user'@'%' IDENTIFIED BY '$mysql_password';
GRANT ALL PRIVILEGES ON \`vaktavlen\\_%\`.* TO '$mysql_user'@'%';
SQL
  local db file
  for db in "$db_obs" "$db_iba"; do
    for file in "$schema_dir/$db"/*.sql; do
      [ -f "$file" ] || continue
      mysql_root "$db" <"$file" || { say "schema file $file failed"; return 1; }
    done
  done
}

ftp_answers() {
  (
    exec 3<>"/dev/tcp/127.0.0.1/$1" || exit 1
    IFS= read -r -t 2 line <&3 || exit 1
    printf 'QUIT\r\n' >&3
    [[ $line == 220* ]]
  ) 2>/dev/null
}

start_ftp() {
  local root=$state/ftp-root
  # The password reaches the server through a file only the user may read.
  (umask 077 && printf '%s\n' "$ftp_password" >"$state/ftp.password")
  mkdir -p "$root/web/download/appfiles" "$root/web/download/repfiles" "$root/web/iba_bin"
  local attempt i pid
  for ((attempt = 0; attempt < 5; attempt++)); do
    ftp_port=$(free_port)
    "$python" "$here/ftpserver.py" -i 127.0.0.1 -p "$ftp_port" -d "$root" \
      -u "$ftp_user" --password-file "$state/ftp.password" --certfile "$state/tls/server.pem" --keyfile "$state/tls/server.key" \
      </dev/null >"$state/ftp.log" 2>&1 &
    pid=$!
    echo "$pid" >"$state/ftp.pid"
    for ((i = 0; i < 150; i++)); do
      ftp_answers "$ftp_port" && return 0
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      show_log_tail "$state/ftp.log"
      say "the FTP server did not answer in time"
      return 1
    fi
    if ! grep -q -i "address already in use" "$state/ftp.log"; then
      show_log_tail "$state/ftp.log"
      say "the FTP server did not start"
      return 1
    fi
    say "port $ftp_port was taken; trying another"
  done
  say "no free port for the FTP server"
  return 1
}

start_watchdog() {
  bash "$script" watchdog "$state" </dev/null >/dev/null 2>&1 &
  echo $! >"$state/watchdog.pid"
}

write_env() {
  local tmp=$state/servers.env.tmp
  cat >"$tmp" <<ENV
MYSQL_HOST=127.0.0.1
MYSQL_PORT=$mysql_port
MYSQL_USER=$mysql_user
MYSQL_PASSWORD=$mysql_password
MYSQL_DB_OBS=$db_obs
MYSQL_DB_IBA=$db_iba
MYSQL_ROOT_SOCKET=$socket
FTP_HOST=127.0.0.1
FTP_PORT=$ftp_port
FTP_USER=$ftp_user
FTP_PASSWORD=$ftp_password
FTP_ROOT=$state/ftp-root
TLS_CA_FILE=$state/tls/ca.pem
TLS_OTHER_CA_FILE=$state/tls/other-ca.pem
ENV
  chmod 600 "$tmp"
  mv -f "$tmp" "$state/servers.env"
}

cmd_start() {
  export PATH=$PATH:/usr/sbin
  for tool in mariadb-install-db mariadbd mariadb mariadb-admin openssl "$python"; do
    command -v "$tool" >/dev/null 2>&1 || { say "$tool is missing (run tools/deps.sh)"; exit 1; }
  done
  "$python" -c 'import pyftpdlib' 2>/dev/null || { say "python3-pyftpdlib is missing (run tools/deps.sh)"; exit 1; }
  "$python" -c 'import OpenSSL' 2>/dev/null || { say "python3-openssl is missing (run tools/deps.sh)"; exit 1; }

  # Leftovers of a run that never stopped.
  if [ -e "$state" ]; then
    if [ -f "$state/$marker_file" ]; then
      stop_all "$state"
    elif [ -n "$(ls -A "$state" 2>/dev/null)" ]; then
      say "$state exists and was not made by this script"
      exit 1
    fi
  fi
  mkdir -p "$state/mysql/data" "$state/mysql/tmp"
  chmod 700 "$state"
  touch "$state/$marker_file"

  # A unix socket path may hold about 107 bytes; deep build folders get one in /tmp.
  socket=$state/mysql/mysqld.sock
  if [ ${#socket} -gt 100 ]; then
    local sockdir
    sockdir=$(mktemp -d /tmp/vak-mysql.XXXXXX)
    echo "$sockdir" >"$state/socketdir"
    socket=$sockdir/mysqld.sock
  fi

  mysql_password=$(random_password)
  ftp_password=$(random_password)

  trap 'say "start failed; cleaning up"; stop_all "$state" || true' EXIT
  start_watchdog
  make_tls
  start_mariadb
  setup_databases
  start_ftp
  write_env
  trap - EXIT
  say "MariaDB on 127.0.0.1:$mysql_port, FTP on 127.0.0.1:$ftp_port, settings in $state/servers.env"
}

cmd_watchdog() {
  sleep "$lifetime" &
  local sleeper=$!
  trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM INT HUP
  wait "$sleeper" || true
  trap - TERM INT HUP
  stop_all "$state" || true
}

[ $# -eq 2 ] || usage
state=$(realpath -m -- "$2")
case "$state" in
  / | /tmp | /home | /root | /usr | /var | "$HOME") say "refusing state folder $state"; exit 2 ;;
esac

case "$1" in
  start) cmd_start ;;
  stop) stop_all "$state" ;;
  crash-mysql) cmd_crash_mysql ;;
  restart-mysql) cmd_restart_mysql ;;
  watchdog) cmd_watchdog ;;
  *) usage ;;
esac
