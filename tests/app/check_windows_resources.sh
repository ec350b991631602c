#!/usr/bin/env bash
# Compiles the Windows resource script with the MinGW resource compiler and reads the result
# back, to prove the script is valid and carries the version record it should.
#
#   check_windows_resources.sh <resource script> <out dir> <version>
#
# <version> as the build has it (1.2.3); the record holds it as four numbers.
set -euo pipefail
script=$1
out_dir=$2
IFS=. read -r major minor patch <<<"$3"
windres=$(command -v i686-w64-mingw32-windres || true)
if [ -z "$windres" ]; then
    echo "SKIP: i686-w64-mingw32-windres not found (Debian package binutils-mingw-w64-i686)"
    exit 77
fi
mkdir -p "$out_dir"
"$windres" --preprocessor=cpp --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED \
    "$script" -O res -o "$out_dir/korvane.res"
"$windres" -J res -i "$out_dir/korvane.res" -O rc -o "$out_dir/korvane.decompiled.rc"
decompiled="$out_dir/korvane.decompiled.rc"
expect() {
    if ! grep -q -- "$1" "$decompiled"; then
        echo "missing from the compiled resources: $1"
        exit 1
    fi
}
expect "FILEVERSION $major, $minor, $patch, 0"
expect "PRODUCTVERSION $major, $minor, $patch, 0"
expect "VALUE \"FileVersion\", \"$major.$minor.$patch.0\""
expect "VALUE \"ProductVersion\", \"$major.$minor.$patch.0\""
expect 'BLOCK "041904E3"'
expect 'VALUE "Translation", 0x419, 1251'
expect 'VALUE "FileDescription", "Korvane"'
expect 'VALUE "ProductName", "QARN - Korvane"'
expect 'VALUE "InternalName", "QARN"'
expect 'VALUE "LegalTrademarks", "QARN"'
expect 'VALUE "LegalCopyright", "Copyright (C) 2026-2027 The Korvane developers"'
expect 'Microsoft.Windows.Common-Controls'
expect 'RT_GROUP_ICON'
expect 'RT_MANIFEST'
echo "Windows resources compile and carry the version record"
