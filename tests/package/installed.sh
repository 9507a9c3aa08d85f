#!/usr/bin/env bash
# The Debian package as a user gets it: built by CPack from the build tree, installed by dpkg
# into a throwaway root, the installed program started headless on the user's copy of the demo
# with a home folder of its own, the desktop entry and the AppStream metadata validated, and
# the package purged again.
#
#   installed.sh BUILD_DIR CMAKE
#
# Fails when the package holds other files than it should, when the installed program fails
# or writes anything into the installation, or when the purge leaves anything behind.
set -u
build=$1
cmake=$2
cpack="$(dirname "$cmake")/cpack"

fail() {
    echo "FAIL: $*"
    exit 1
}

for tool in dpkg dpkg-deb dpkg-shlibdeps file desktop-file-validate appstreamcli identify; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/deps.sh installs it)"
done
[ -x "$cpack" ] || fail "cpack is missing beside $cmake"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# What the package installs: nothing more, nothing less.
expected=(
    usr/bin/velmora
    usr/share/velmora/kvztmp.dat
    usr/share/velmora/演示帐套.Kvz
    usr/share/velmora/guide.html
    usr/share/applications/velmora.desktop
    usr/share/metainfo/velmora.metainfo.xml
    usr/share/icons/hicolor/scalable/apps/velmora.svg
    usr/share/man/man1/velmora.1.gz
    usr/share/doc/velmora/copyright
    usr/share/doc/velmora/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/velmora.png")
done

# Installing builds nothing itself: bring what the package takes up to date (nothing to do
# after a full build).
"$cmake" --build "$build" --target velmora velmora_desktop_files >"$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log"; fail "the program could not be built"; }

# The package, compressed quickly: its contents are under test, not its size.
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack could not build the package"; }
deb=$(ls "$work"/out/velmora_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { cat "$work/cpack.log"; fail "cpack wrote no velmora_*.deb"; }

# The control fields: computed library dependencies beside the named run-time ones.
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libqt6widgets6 libqt6sql6 libqt6svg6 libpq5 libsqlite3-0 zlib1g libzstd1 \
    libqt6sql6-sqlite libqt6sql6-psql fonts-wqy-microhei; do
    echo "$depends" | grep -Eq "(^|, )$dependency( |,|$)" ||
        fail "Depends lacks $dependency: $depends"
done

# The file list.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's,^\./,,' -e '/\/$/d' -e '/^$/d' |
    sort >"$work/files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/files" >"$work/files.diff" ||
    { cat "$work/files.diff"; fail "the package's files differ from the expected list"; }

# Installed by dpkg into a root of its own (the dependencies are this machine's, not the
# root's).
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root=(dpkg "--root=$root" "--admindir=$root/var/lib/dpkg" --log=/dev/null
    --force-not-root --force-depends --force-script-chrootless)
"${dpkg_root[@]}" -i "$deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "dpkg could not install the package"; }
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "$file is not installed"
done
[ -x "$root/usr/bin/velmora" ] || fail "the program is not executable"

# The menu entry and the software-centre metadata, as the desktop reads them.
desktop=$root/usr/share/applications/velmora.desktop
desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 ||
    { cat "$work/desktop.log"; fail "desktop-file-validate refuses the desktop entry"; }
grep -qx 'Name=Velmora商务管理软件' "$desktop" || fail "the desktop entry lacks its Chinese name"
grep -q '^Comment=.' "$desktop" || fail "the desktop entry has no comment"
# The component is named like the program and its desktop entry (velmora), not by a reverse
# domain name: AppStream's advice for that is a hint here, every other finding fails.
appstreamcli validate --no-net --explain --override=cid-desktopapp-is-not-rdns=info \
    "$root/usr/share/metainfo/velmora.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log"; fail "appstreamcli refuses the metainfo file"; }

# The installed program, started headless by a user with a home folder of his own. It runs
# from its read-only installation: nothing may appear or change there.
find "$root" -path "$root/var" -prune -o -print | sort >"$work/before"
home=$work/home
mkdir -p "$home"
shot=$work/desk.png
(
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_DOCUMENTS_DIR DISPLAY
    cd "$home" &&
        HOME=$home QT_QPA_PLATFORM=offscreen "$root/usr/bin/velmora" --screenshot "$shot"
) >"$work/run.log" 2>&1 || { cat "$work/run.log"; fail "the installed program failed"; }
[ "$(identify -format '%m %wx%h' "$shot" 2>/dev/null)" = "PNG 1280x800" ] ||
    { cat "$work/run.log"; fail "no 1280x800 picture of the main window"; }
copy="$home/.local/share/velmora/演示帐套.Kvz"
[ -f "$copy" ] || fail "the demo account set was not copied into the user's data folder"
[ -w "$copy" ] || fail "the user's copy of the demo is not writable"
find "$root" -path "$root/var" -prune -o -print | sort >"$work/after"
diff -u "$work/before" "$work/after" >"$work/written.diff" ||
    { cat "$work/written.diff"; fail "the program wrote into its installation"; }
"${dpkg_root[@]}" --verify velmora >"$work/verify.log" 2>&1 && [ ! -s "$work/verify.log" ] ||
    { cat "$work/verify.log"; fail "installed files changed"; }

# Purged, nothing of the package is left: only the package database itself.
"${dpkg_root[@]}" --purge velmora >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log"; fail "dpkg could not purge the package"; }
left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" \
    -not -path "$root/var/lib/dpkg" -not -path "$root/var/lib/dpkg/*")
[ -z "$left" ] || fail "the purge left: $left"
if "${dpkg_root[@]}" -s velmora >/dev/null 2>&1; then
    fail "dpkg still knows the package after the purge"
fi
echo "PASS: $(basename "$deb") built, installed, started and purged"
