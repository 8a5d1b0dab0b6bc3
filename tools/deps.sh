#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Does nothing when they are all present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-translations-l10n
  libsqlite3-dev sqlite3
  libmariadb-dev
  libcurl4-openssl-dev
  libzip-dev
  libxlsxwriter-dev
  libssl-dev
  libsecret-1-dev gnome-keyring dbus
  libgtest-dev
  mariadb-server mariadb-client
  python3 python3-pyftpdlib python3-openssl openssl
  fonts-dejavu-core
  xdg-utils
  poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
else
  echo "These Debian packages are missing and this user cannot install them:" >&2
  echo "  ${missing[*]}" >&2
  echo "Run as root:  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

# apt-get, waiting while another package installation holds the package system's lock (a fresh
# machine often runs one at boot), for at most half an hour.
apt_get() {
  local log waited=0 rc
  log=$(mktemp)
  while true; do
    rc=0
    "${SUDO[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" >"$log" 2>&1 || rc=$?
    if [ $rc -ne 0 ] && grep -Eq 'Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock' "$log" &&
      [ $waited -lt 1800 ]; then
      [ $waited -eq 0 ] && echo "Waiting for another package installation to finish (it holds the package lock)..."
      sleep 10
      waited=$((waited + 10))
      continue
    fi
    cat "$log"
    rm -f "$log"
    return $rc
  done
}

apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
