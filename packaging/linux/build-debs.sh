#!/usr/bin/env bash
# Builds the Linux packages from a built tree (make build):
#   build-debs.sh BUILD OUT
# OUT/hmdesktop_VERSION_ARCH.deb: the program, its desktop entry, its icon in the hicolor theme,
# AppStream metadata and a man page; OUT/hmsync_VERSION_ARCH.deb: the service with its systemd
# unit. Each package's library dependencies come from dpkg-shlibdeps, and lintian checks both
# (an error fails the build). Files are owned by root, dated SOURCE_DATE_EPOCH when it is set.
set -euo pipefail

build=$(cd "${1:?usage: build-debs.sh BUILD OUT}" && pwd)
out=${2:?usage: build-debs.sh BUILD OUT}
mkdir -p "$out"
out=$(cd "$out" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

version=$(head -n 1 "$top/VERSION" | tr -d '[:space:]')
arch=$(dpkg --print-architecture)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$top" log -1 --format=%ct 2>/dev/null || date +%s)}
date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)
maintainer="hmdesktop developers <hmdesktop@hemiao.cn>"
for program in hmdesktop hmsync; do
  [[ -x "$build/$program" ]] || { echo "build-debs: $build/$program is missing (make build)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# install_binary SOURCE DEST: the program without its symbols, as Debian ships programs.
install_binary() {
  install -D -m 0755 "$1" "$2"
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$2"
}

# install_doc PACKAGE ROOT: copyright, the changelog and the man page of the package.
install_doc() {
  local package=$1 root=$2
  install -D -m 0644 "$here/copyright" "$root/usr/share/doc/$package/copyright"
  printf '%s (%s) stable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
    "$package" "$version" "$version" "$maintainer" \
    "$(date -u -R -d "@$SOURCE_DATE_EPOCH")" |
    gzip -9n >"$root/usr/share/doc/$package/changelog.gz"
  install -d "$root/usr/share/man/man1"
  sed "s/@VERSION@/$version/" "$here/$package.1" | gzip -9n >"$root/usr/share/man/man1/$package.1.gz"
}

# shlib_depends PACKAGE BINARY: the Depends line dpkg-shlibdeps finds for the binary.
shlib_depends() {
  local package=$1 binary=$2
  mkdir -p "$work/shlibs-$package/debian"
  printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" \
    >"$work/shlibs-$package/debian/control"
  (cd "$work/shlibs-$package" && dpkg-shlibdeps -O "$binary" 2>/dev/null) |
    sed -n 's/^shlibs:Depends=//p'
}

# build_deb PACKAGE ROOT DEPENDS RECOMMENDS SECTION SUMMARY DESCRIPTION: DEBIAN/control and
# the .deb.
build_deb() {
  local package=$1 root=$2 depends=$3 recommends=$4 section=$5 summary=$6 description=$7
  local size
  size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
  install -d "$root/DEBIAN"
  {
    echo "Package: $package"
    echo "Version: $version"
    echo "Architecture: $arch"
    echo "Maintainer: $maintainer"
    echo "Installed-Size: $size"
    echo "Depends: $depends"
    [[ -z "$recommends" ]] || echo "Recommends: $recommends"
    echo "Section: $section"
    echo "Priority: optional"
    echo "Description: $summary"
    echo "$description" | sed 's/^/ /'
  } >"$root/DEBIAN/control"
  find "$root" -path "$root/DEBIAN" -prune -o -type f -printf '%P\0' | sort -z |
    (cd "$root" && xargs -0 md5sum) >"$root/DEBIAN/md5sums"
  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out/${package}_${version}_${arch}.deb" >/dev/null
}

# The program.
root=$work/hmdesktop
install_binary "$build/hmdesktop" "$root/usr/bin/hmdesktop"
install -D -m 0644 "$top/host/shell/desktop/cn.hemiao.hmdesktop.desktop" \
  "$root/usr/share/applications/cn.hemiao.hmdesktop.desktop"
svg=$top/host/shell/desktop/icons/cn.hemiao.hmdesktop.svg
install -D -m 0644 "$svg" "$root/usr/share/icons/hicolor/scalable/apps/cn.hemiao.hmdesktop.svg"
for px in 16 22 24 32 48 64 128 256; do
  dir=$root/usr/share/icons/hicolor/${px}x${px}/apps
  install -d "$dir"
  rsvg-convert -w "$px" -h "$px" "$svg" -o "$dir/cn.hemiao.hmdesktop.png"
done
install -d "$root/usr/share/metainfo"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" "$here/cn.hemiao.hmdesktop.metainfo.xml" \
  >"$root/usr/share/metainfo/cn.hemiao.hmdesktop.metainfo.xml"
install_doc hmdesktop "$root"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/cn.hemiao.hmdesktop.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; exit 1; }
# Chinese text needs a CJK font; folders and addresses open with xdg-open; the tray's icons are
# SVG pictures.
build_deb hmdesktop "$root" "$(shlib_depends hmdesktop "$root/usr/bin/hmdesktop")" \
  "fonts-noto-cjk, xdg-utils, librsvg2-common" utils \
  "desktop work assistant with a Chinese interface (禾苗桌面助手)" \
  "A plan of tasks with a timer, an automatic time axis of the program in the
foreground, daily logs and weekly reports, clock-in and clock-out with
overtime, an earnings ticker, reminders voiced by a desktop pet, a desktop
card, sticky notes, a focus timer, weather, a lunar plan calendar,
wallpapers, optional cloud sync and self-update."

# The service.
root=$work/hmsync
install_binary "$build/hmsync" "$root/usr/bin/hmsync"
install -D -m 0644 "$here/hmsync.service" "$root/lib/systemd/system/hmsync.service"
install -D -m 0644 "$here/hmsync.default" "$root/etc/default/hmsync"
install_doc hmsync "$root"
install -d "$root/DEBIAN"
for script in postinst prerm postrm; do
  install -m 0755 "$here/hmsync.$script" "$root/DEBIAN/$script"
done
echo /etc/default/hmsync >"$root/DEBIAN/conffiles"
build_deb hmsync "$root" "$(shlib_depends hmsync "$root/usr/bin/hmsync"), adduser" "" net \
  "sync and update service of hmdesktop" \
  "The cloud account and update service that hmdesktop talks to: accounts, the
sync of the users' records, and the releases the program updates itself from,
signed with a key of the publisher's own. A SQLite or PostgreSQL store; a
hardened systemd unit that runs it as its own user."

# lintian: errors fail the build; its other findings are shown.
if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$out/hmdesktop_${version}_${arch}.deb" \
    "$out/hmsync_${version}_${arch}.deb"
else
  echo "build-debs: lintian is missing (tools/deps.sh installs it)" >&2
  exit 1
fi
ls "$out"/*_"${version}"_"${arch}".deb
