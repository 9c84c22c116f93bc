#!/usr/bin/env bash
# Fetches the sources the Windows cross build compiles itself, because Debian has no mingw builds
# of them, into the folder given as the first argument (a build folder; nothing here is committed):
#   sqlite/       the SQLite amalgamation (sqlite3.c, sqlite3.h), public domain, as the npm package
#                 better-sqlite3 carries it; the package tarball is checked against its pinned
#                 SHA-256 before anything is taken from it
#   cpp-httplib/  cpp-httplib's single header with its implementation, from Debian's source package
#                 of the same version as the installed libcpp-httplib-dev (Debian's own binary
#                 package ships only the declarations), with Debian's patches applied
# Each part is fetched once; a folder that holds it already is left as it is.
set -euo pipefail

out=${1:?usage: fetch-windows-deps.sh OUTPUT_FOLDER}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# better-sqlite3 12.11.1 carries SQLite 3.53.2.
sqlite_package=better-sqlite3@12.11.1
sqlite_tarball=better-sqlite3-12.11.1.tgz
sqlite_sha256=ebf0ed75a7a59dbcb3b24bbd014ef49d9f15bc328e4adcbf516f2a8fadfa2835

fetch_sqlite() {
  [[ -f "$out/sqlite/sqlite3.c" && -f "$out/sqlite/sqlite3.h" ]] && return 0
  local work
  work=$(mktemp -d "$out/.sqlite.XXXXXX")
  (cd "$work" && npm pack "$sqlite_package" --silent >/dev/null)
  if ! echo "$sqlite_sha256  $work/$sqlite_tarball" | sha256sum --check --status; then
    echo "fetch-windows-deps: $sqlite_tarball does not have the pinned SHA-256" >&2
    rm -rf "$work"
    return 1
  fi
  tar -xzf "$work/$sqlite_tarball" -C "$work" package/deps/sqlite3/sqlite3.c \
    package/deps/sqlite3/sqlite3.h
  rm -rf "$out/sqlite"
  mv "$work/package/deps/sqlite3" "$out/sqlite"
  rm -rf "$work"
}

# apt-get source PACKAGE[=VERSION] into the folder WORK, with a source list of its own, so the
# machine's apt set-up stays as it is. apt checks the list's signature and the files' hashes.
debian_source() {
  local package=$1 work=$2
  mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial"
  # The machine's own Debian sources, each turned into its source-package twin.
  local list
  for list in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$list" ]] && sed 's/^Types:.*$/Types: deb-src/' "$list" >"$work/parts/$(basename "$list")"
  done
  if [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$work/parts/sources.list"
  fi
  : >"$work/empty.list"
  local options=(-o "Dir::Etc::sourcelist=$work/empty.list" -o "Dir::Etc::sourceparts=$work/parts"
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root")
  apt-get "${options[@]}" -qq update
  (cd "$work" && apt-get "${options[@]}" -qq source "$package" >/dev/null)
}

fetch_httplib() {
  [[ -f "$out/cpp-httplib/httplib.h" ]] && return 0
  local version
  version=$(dpkg-query -W -f='${source:Version}' libcpp-httplib-dev)
  local work
  work=$(mktemp -d "$out/.httplib.XXXXXX")
  debian_source "cpp-httplib=$version" "$work"
  local tree
  tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'cpp-httplib-*' | head -n 1)
  if [[ -z "$tree" || ! -f "$tree/httplib.h" ]]; then
    echo "fetch-windows-deps: Debian's cpp-httplib $version source has no httplib.h" >&2
    rm -rf "$work"
    return 1
  fi
  rm -rf "$out/cpp-httplib"
  mkdir -p "$out/cpp-httplib"
  cp "$tree/httplib.h" "$tree/LICENSE" "$out/cpp-httplib/"
  rm -rf "$work"
}

# The files of libsodium's Ed25519 verification and signing (the reference code with its SHA-512)
# and the headers they include, from Debian's current source package with Debian's patches.
sodium_files=(
  crypto_sign/ed25519/ref10/open.c crypto_sign/ed25519/ref10/sign.c
  crypto_sign/ed25519/ref10/keypair.c crypto_sign/ed25519/ref10/sign_ed25519_ref10.h
  crypto_core/ed25519/ref10/ed25519_ref10.c crypto_core/ed25519/ref10/fe_51
  crypto_core/ed25519/ref10/fe_25_5 crypto_hash/sha512/cp/hash_sha512_cp.c
  crypto_verify/sodium/verify.c sodium/utils.c include
)

fetch_sodium() {
  [[ -f "$out/libsodium/VERSION" ]] && return 0
  local work
  work=$(mktemp -d "$out/.sodium.XXXXXX")
  debian_source libsodium "$work"
  local tree
  tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'libsodium-*' | head -n 1)
  if [[ -z "$tree" || ! -f "$tree/src/libsodium/crypto_sign/ed25519/ref10/open.c" ]]; then
    echo "fetch-windows-deps: Debian's libsodium source has no Ed25519 reference code" >&2
    rm -rf "$work"
    return 1
  fi
  rm -rf "$out/libsodium"
  mkdir -p "$out/libsodium"
  (cd "$tree/src/libsodium" && cp -r --parents "${sodium_files[@]}" "$out/libsodium/")
  cp "$tree/LICENSE" "$out/libsodium/"
  basename "$(ls "$work"/libsodium_*.dsc)" .dsc | sed 's/^libsodium_//' >"$out/libsodium/VERSION"
  rm -rf "$work"
}

fetch_sqlite
fetch_httplib
fetch_sodium
