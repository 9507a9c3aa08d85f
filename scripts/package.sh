#!/usr/bin/env bash
# Builds the Debian package from a clean Release build and checks it with lintian:
#
#   bash scripts/package.sh             writes ./velmora_<version>_<arch>.deb
#   sudo apt-get install ./velmora_*.deb
#
# The build folder is build-package, made anew each time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=build-package
rm -rf "$build"
# Debian's hardening flags (stack protector, fortified functions, read-only relocations,
# immediate binding), as Debian's own package builds get them. The program is stripped in the
# package, so no debugging information is compiled.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
CXXFLAGS=$(echo " $CXXFLAGS " | sed 's/ -g / /g')
export CXXFLAGS
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export LDFLAGS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF
cmake --build "$build"
(cd "$build" && cpack -G DEB)
rm -f velmora_*.deb
cp "$build"/velmora_*.deb .
deb=$(ls velmora_*.deb)
# lintian prints what it finds; an error fails the script.
lintian --fail-on error --info "$deb"
echo "Built $deb. Install it with: sudo apt-get install ./$deb"
