#!/bin/sh
# render-example.sh PCBHOST ORVEXCHECK RSVG_CONVERT BOARD.json OUT
# Exports the board to OUT.pcb, draws OUT.svg with orvexcheck --svg and
# renders it to OUT.png; fails on any error of the three.
set -u
pcbhost=$1 orvexcheck=$2 rsvg=$3 board=$4 out=$5
if [ -z "$rsvg" ] || [ ! -x "$rsvg" ]; then
  echo "rsvg-convert not found (Debian package librsvg2-bin): not rendered"
  exit 77
fi
mkdir -p "$(dirname "$out")" || exit 1
rm -f "$out.pcb" "$out.svg" "$out.png"
"$pcbhost" export "$board" "$out.pcb" >"$out.export.log" 2>&1 || { cat "$out.export.log"; exit 1; }
# The check's own verdict is the end-to-end tests' business; here the picture counts.
"$orvexcheck" "$out.pcb" --svg "$out.svg" >"$out.check.log" 2>&1
status=$?
if [ "$status" -gt 1 ] || [ ! -s "$out.svg" ]; then cat "$out.check.log"; exit 1; fi
"$rsvg" "$out.svg" -o "$out.png" || exit 1
[ -s "$out.png" ] || { echo "no PNG from $out.svg"; exit 1; }
echo "$out.png"
