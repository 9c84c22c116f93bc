#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# As root it runs apt-get; otherwise it prints the exact command to run and stops.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsqlite3-dev sqlite3 nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libcpp-httplib-dev
  libsimdjson-dev
  libpq-dev postgresql nginx openssl
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libx11-dev libxrandr-dev
  libgdk-pixbuf-2.0-dev libxss-dev libxext-dev libwayland-dev libwayland-bin wayland-protocols libglib2.0-dev
  nodejs npm chromium fonts-noto-cjk fonts-noto-color-emoji
  xvfb openbox xdotool x11-utils wmctrl dbus-daemon libglib2.0-bin librsvg2-common libicu-dev
  g++-mingw-w64-x86-64-posix wine64 dpkg-dev librsvg2-bin googletest
  sway weston
  lintian appstream desktop-file-utils nsis zip unzip systemd
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

# Node.js may come from outside Debian's packages; a working node and npm is enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for package in "${missing[@]}"; do
    [[ "$package" == nodejs || "$package" == npm ]] || filtered+=("$package")
  done
  missing=("${filtered[@]}")
fi

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
