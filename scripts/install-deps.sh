#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12. Run it as root, or
# as a user who may use sudo. Packages already present are skipped quickly.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config mold
  libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless
  qt6-base-dev fonts-dejavu-core
  libfreetype-dev fonts-dejavu-extra fonts-tlwg-loma-otf unifont libpng-dev
  zlib1g-dev libssl-dev libcurl4-openssl-dev libsqlite3-dev
  bison
  stress-ng
  libosmocore-dev
  libgif-dev python3-pil netpbm
  unicode-data libicu-dev libthai-dev
  python3 wamerican
  tshark libi18n-charset-perl
  libasound2-dev
  clang libclang-rt-14-dev
  libwbxml2-utils libwbxml2-dev libxml2-dev libxml2-doc
  python3-tinycss2
  python3-dateutil
)
# Installed only as comparison oracles for tests; none of their services may
# keep running afterwards.
# The MIDI engine's tests render their songs with fluidsynth and its General
# MIDI soundfont too, and write the songs with python3-mido. The infrared
# tests check frame check sums with python3-crcmod; the OBEX server's tests
# speak to it with OpenOBEX's client and server.
ORACLE_PACKAGES=(kannel libjpeg62-turbo-dev openssl python3-cryptography gnutls-bin libical-dev
  fluidsynth timgm6mb-soundfont python3-mido python3-crcmod libopenobex2-dev python3-vobject)
ORACLE_SERVICES=(kannel)

missing=()
for p in "${PACKAGES[@]}" "${ORACLE_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
((${#missing[@]})) || exit 0

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "install-deps: these packages are missing: ${missing[*]}" >&2
    echo "install-deps: run this script as root (su -c 'bash scripts/install-deps.sh')," >&2
    echo "install-deps: or install sudo and give this user the right to use it." >&2
    exit 1
  fi
fi

# Keep the package scripts from starting services while installing; an
# existing policy (as in containers) is left as it is.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ! -e "$policy" ]; then
  "${SUDO[@]}" sh -c "printf '#!/bin/sh\nexit 101\n' > $policy && chmod 755 $policy"
  own_policy=1
fi
cleanup() {
  if [ "$own_policy" = 1 ]; then "${SUDO[@]}" rm -f "$policy"; fi
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -q
"${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"

# The oracles' services stay off, also across reboots.
for s in "${ORACLE_SERVICES[@]}"; do
  if command -v systemctl >/dev/null 2>&1 && [ -d /run/systemd/system ]; then
    "${SUDO[@]}" systemctl disable --now "$s" >/dev/null 2>&1 || true
  elif [ -x "/etc/init.d/$s" ]; then
    "${SUDO[@]}" "/etc/init.d/$s" stop >/dev/null 2>&1 || true
    "${SUDO[@]}" update-rc.d "$s" disable >/dev/null 2>&1 || true
  fi
done
