#!/bin/bash
# The rule of exit 0: every board description in the folders given, exported
# with the default answers and with --negative-coords shift, gives a file that
# orvexcheck passes (no error). Folders that are absent are passed over; a
# board that pcbhost refuses writes no file and is not checked.
# usage: every-export-passes.sh PCBHOST ORVEXCHECK DIR...
set -u
pcbhost=${1:?usage: every-export-passes.sh PCBHOST ORVEXCHECK DIR...}; orvexcheck=${2:?}; shift 2
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
exported=0 failed=0
for dir in "$@"; do
  [ -d "$dir" ] || { echo "no folder $dir: passed over"; continue; }
  for board in "$dir"/*.json; do
    [ -f "$board" ] || continue
    for answer in "" "--negative-coords shift"; do
      target="$work/out.pcb"; rm -f "$target"
      # shellcheck disable=SC2086 # the answer is one option and its value, or nothing
      "$pcbhost" -q $answer export "$board" "$target" > /dev/null 2>&1
      status=$?
      [ -f "$target" ] || continue
      exported=$((exported + 1))
      if ! "$orvexcheck" -q "$target" > /dev/null; then
        failed=$((failed + 1))
        echo "FAIL: $board ${answer:-(default answers)}, pcbhost exit $status:"
        "$orvexcheck" "$target" | grep -v ': note: ' | head -20
      fi
    done
  done
done
echo "$exported exports checked, $failed with errors"
[ "$exported" -gt 0 ] && [ "$failed" -eq 0 ]
