#!/usr/bin/env bash
# Exports every example and real board (and the video board tiled three
# times) and compares each file and report with the fingerprints pinned in
# exports.sha256: a change of the loader, the host or the plug-in that is
# meant to be invisible must leave every byte as it was.
#
#   pinned-exports.sh PCBHOST ORVEXCHECK TILE_BOARD EXAMPLES SHARED PINNED [--update]
#
# --update rewrites PINNED from this build: only for a change that is meant
# to change the output, after its diff has been read.
set -u
pcbhost=$1 orvexcheck=$2 tile=$3 examples=$4 shared=$5 pinned=$6 update=${7:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The real boards lie beside the project; without them (or without the
# tiling tool, built with the benchmarks) the pinned set is incomplete.
if [ ! -f "$shared/boards/video.json" ] || [ ! -x "$tile" ]; then
    echo "skipped: the real boards or the tile_board tool are not at hand"
    exit 77
fi
"$tile" "$shared/boards/video.json" 3 "$work/video-x3.json" >/dev/null || exit 1
boards=("$examples"/*.json "$shared"/boards/*.json "$work/video-x3.json")

failed=0
actual="$work/actual.sha256"
: >"$actual"
for board in "${boards[@]}"; do
    name=$(basename "$board" .json)
    target="$work/out/$name.pcb"
    mkdir -p "$work/out"
    if ! "$pcbhost" export "$board" "$target" >"$work/$name.log" 2>&1; then
        echo "FAIL $name: pcbhost exited with $?"; cat "$work/$name.log"; failed=1; continue
    fi
    if ! "$orvexcheck" "$target" >"$work/$name.check" 2>&1; then
        echo "FAIL $name: orvexcheck found errors"; cat "$work/$name.check"; failed=1
    fi
    # The magic line names the target, which lies in a scratch directory; the
    # time of the export shows in the header and in the title block's fields.
    echo "$(tail -n +2 "$target" | sed -E -e 's/^( *\(timeStamp ).*/\1/' \
        -e 's/^( *\(fieldDef "(Date|Time)" ).*/\1/' -e 's/^( *\(copyright "Copyright \(c\) )[0-9]+/\1/' | sha256sum | cut -d' ' -f1)  $name.pcb" >>"$actual"
    echo "$(sha256sum <"${target%.pcb}.Rep" | cut -d' ' -f1)  $name.Rep" >>"$actual"
done

if [ "$update" = --update ]; then
    cp "$actual" "$pinned"
    echo "pinned $(wc -l <"$pinned") fingerprints in $pinned"
    exit "$failed"
fi
if ! diff -u "$pinned" "$actual"; then
    echo "FAIL: exports differ from the pinned fingerprints (lines with + are this build's)"
    failed=1
fi
exit "$failed"
