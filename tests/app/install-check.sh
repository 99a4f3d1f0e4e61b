#!/usr/bin/env bash
# install-check.sh BUILD: cmake --install puts the program, its desktop entry
# and the entry's icon in place, nothing else, and the entry is valid.
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . ! -type d | sort)
expected=$'./bin/kesu\n./share/applications/kesu.desktop\n./share/icons/hicolor/scalable/apps/kesu.svg'
if [ "$installed" != "$expected" ]; then
  printf 'Installed:\n%s\nExpected:\n%s\n' "$installed" "$expected" >&2
  exit 1
fi
[ -x "$prefix/bin/kesu" ] || { echo "bin/kesu is not executable" >&2; exit 1; }
desktop-file-validate "$prefix/share/applications/kesu.desktop"
grep -qx 'Exec=kesu' "$prefix/share/applications/kesu.desktop"
grep -qx 'Icon=kesu' "$prefix/share/applications/kesu.desktop"
