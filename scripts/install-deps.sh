#!/usr/bin/env bash
# Installs the Debian packages the program needs to build, run and test.
# Idempotent: says nothing and does nothing when everything is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6 libqt6sql6-ibase libqt6opengl6-dev
  qt6-charts-dev qt6-l10n-tools libqt6svg6
  firebird3.0-server-core firebird3.0-server firebird3.0-utils libfbclient2 firebird-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libzip-dev zlib1g-dev libshp-dev libqrencode-dev libzint-dev libcurl4-openssl-dev
  libfreexl-dev libxlsxwriter-dev libssl-dev libqpdf-dev python3-xlwt qt6-translations-l10n
  poppler-utils zbar-tools
  libxslt1-dev libxml2-dev
  fonts-dejavu-core xvfb
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Устанавливаются пакеты: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
