#!/usr/bin/env bash
# Installs the Debian 12 packages the program and its tests need (run as root).
# openbox and x11-utils (xprop) serve the test that checks window stacking under a real window
# manager on Xvfb (tests/desktop/stacking.sh). cmark renders the user guide to HTML; file and
# dpkg-dev let CPack compute the package's dependencies; desktop-file-utils, appstream and
# lintian check the package (tests/package, scripts/package.sh). libxlsxwriter writes the .xlsx
# exports; libreoffice-calc reads them back in their test (soffice --convert-to csv).
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev libqt6sql6-sqlite
          libqt6sql6-psql qt6-translations-l10n zlib1g-dev libzstd-dev libsqlite3-dev libpq-dev fonts-wqy-microhei xvfb xauth imagemagick poppler-utils
          openbox x11-utils cmark file dpkg-dev desktop-file-utils appstream lintian
          pkgconf libxlsxwriter-dev libreoffice-calc)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
