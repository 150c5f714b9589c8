#!/bin/bash
# Runs one reproducer script with pcbhost and the examples folder; exit 77
# (skipped) when the script is not at hand.
set -u
script=${1:?usage: run-reproducer.sh SCRIPT PCBHOST EXAMPLES_DIR}; shift
if [ ! -f "$script" ]; then echo "no reproducer at $script: skipped"; exit 77; fi
exec bash "$script" "$@"
