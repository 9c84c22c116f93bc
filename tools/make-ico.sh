#!/usr/bin/env bash
# Renders an SVG icon at 16, 32 and 48 pixels (rsvg-convert) and writes them as one Windows .ico
# file, each image stored as PNG (as Windows Vista and later read them).
#   make-ico.sh ICON.svg OUT.ico
set -euo pipefail
svg=${1:?usage: make-ico.sh ICON.svg OUT.ico}
out=${2:?usage: make-ico.sh ICON.svg OUT.ico}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sizes=(16 32 48)
for size in "${sizes[@]}"; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$work/$size.png"
done

# Little-endian 16- and 32-bit numbers as bytes.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

{
  le16 0
  le16 1
  le16 ${#sizes[@]}
  offset=$((6 + 16 * ${#sizes[@]}))
  for size in "${sizes[@]}"; do
    bytes=$(stat -c %s "$work/$size.png")
    printf "\\x$(printf %02x "$size")\\x$(printf %02x "$size")\\x00\\x00"
    le16 1
    le16 32
    le32 "$bytes"
    le32 "$offset"
    offset=$((offset + bytes))
  done
  for size in "${sizes[@]}"; do cat "$work/$size.png"; done
} >"$out.tmp"
mv "$out.tmp" "$out"
