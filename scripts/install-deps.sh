#!/usr/bin/env bash
# Installs what building and testing the tool needs on Debian 12: the Debian packages that are
# missing, then the front-end packages pinned by package-lock.json. The last line of packages
# makes and checks the Debian package: dependencies computed from the executable, the desktop
# entry, the udev rule and lintian's verdict.
# With --missing, the front-end packages are installed again only when they are missing or
# older than package-lock.json (or package.json), which keeps a start on a built tree quick.
set -euo pipefail
cd "$(dirname "$0")/.."

only_missing=no
if [ $# -gt 0 ]; then
    [ $# -eq 1 ] && [ "$1" = --missing ] || { echo "usage: $0 [--missing]" >&2; exit 2; }
    only_missing=yes
fi

packages=(g++ make cmake pkg-config qtbase5-dev libqt5webkit5-dev libqt5serialport5-dev
          fonts-dejavu-core clang-format
          dpkg-dev lintian desktop-file-utils udev)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci notes what it installed in node_modules/.package-lock.json.
installed=node_modules/.package-lock.json
if [ $only_missing = no ] || [ ! -f $installed ] ||
   [ package-lock.json -nt $installed ] || [ package.json -nt $installed ]; then
    npm ci --no-audit --no-fund
fi
