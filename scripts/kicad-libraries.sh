#!/bin/sh
# Exports every KiCad footprint library installed by kicad-footprints through
# pcbhost's library path and checks each file with orvexcheck; prints one line
# per library that fails and the totals: libraries, footprints exported, time,
# files checked clean.
#   scripts/kicad-libraries.sh [BUILD_DIR] [FOOTPRINTS_DIR]
set -u
build=${1:-build}
footprints=${2:-/usr/share/kicad/footprints}
if [ ! -d "$footprints" ]; then
    echo "no footprint libraries in $footprints (the Debian package kicad-footprints)" >&2
    exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
libraries=0 footprintCount=0 clean=0 failed=0
start=$(date +%s.%N)
for library in "$footprints"/*.pretty; do
    name=$(basename "$library" .pretty)
    libraries=$((libraries + 1))
    footprintCount=$((footprintCount + $(find "$library" -maxdepth 1 -name '*.kicad_mod' | wc -l)))
    if ! "$build/pcbhost" -q export "$library" "$out/$name.LIA" >"$out/log" 2>&1; then
        echo "$name: export failed: $(head -1 "$out/log")"
        failed=$((failed + 1))
        continue
    fi
    summary=$("$build/orvexcheck" "$out/$name.LIA" 2>&1 | tail -1)
    case $summary in
    *" 0 errors, 0 warnings"*) clean=$((clean + 1)) ;;
    *) echo "$name: $summary"; failed=$((failed + 1)) ;;
    esac
    rm -f "$out"/*.LIA "$out"/*.Rep
done
end=$(date +%s.%N)
echo "$libraries libraries, $footprintCount footprints exported in $(awk "BEGIN { printf \"%.1f\", $end - $start }") s;" \
    "$clean files checked with no error and no warning, $failed failed"
[ "$failed" = 0 ]
