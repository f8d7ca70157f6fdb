#!/usr/bin/env bash
# Installs every Debian package the build, the tests and running the programs need.
set -euo pipefail
PKGS=(
  cmake ninja-build g++ clang pkg-config libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6
  libmariadbd-dev mariadb-server-core mariadb-server
  libpcre2-dev libnuma-dev liburing-dev libaio-dev
  zlib1g-dev libminizip-dev libfreeimage-dev libfreeimage3 libhpdf-dev
  libcurl4-openssl-dev libssl-dev openssl curl zip unzip
  fonts-liberation xvfb imagemagick x11-utils xdg-utils matchbox-window-manager
  openbox xdotool qt6-translations-l10n
  libclang-rt-14-dev clang-format
  libxlsxwriter-dev libqrencode-dev python3-openpyxl
  libcups2-dev cups-daemon cups-client cups-ipp-utils cups printer-driver-cups-pdf poppler-utils
  python3-dbfread python3-dbf locales
  libreoffice-writer-nogui python3-uno desktop-file-utils libglib2.0-bin libxml2-utils
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  # Packages install without starting services (the database server package
  # is here for its table checker, myisamchk, not for a running server).
  policy=/usr/sbin/policy-rc.d
  madePolicy=""
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
    $SUDO chmod 755 "$policy"
    madePolicy=1
  fi
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  if [ -n "$madePolicy" ]; then $SUDO rm -f "$policy"; fi
fi
# A locale whose decimal separator is a comma, for the tests that check that
# numbers going into files and statements keep their full stop.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
