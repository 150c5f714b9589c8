#!/usr/bin/env bash
# cmake --install right after `make demo`: the demo builds the plug-in, the
# editor module, pcbhost and orvexcheck and nothing else, and the install
# needs no more (it makes the man pages itself). Into a temporary prefix:
# the programs run from there, the man pages have their sections and name the
# installed document, and the schema and the examples lie beside it.
# Usage: install-after-demo.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

demo_targets=$(sed -n 's/^build-demo:.*//;/--target/{s/.*--target //;p}' "$source/Makefile" | head -1)
for target in SaveVORNPCB HostPcb pcbhost orvexcheck; do
  [[ " $demo_targets " == *" $target "* ]] || fail "make demo does not build $target ($demo_targets)"
done

# What a build would have left of earlier man pages plays no part.
rm -rf "$build/man"
cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || { cat "$prefix.log"; fail "cmake --install failed"; }
rm -f "$prefix.log"

doc=$(find "$prefix/share/doc" -name board-format.md)
[[ -n $doc ]] || fail "no board-format.md installed"
docdir=$(dirname "$doc")
for file in board.schema.json examples/demo.json examples/library.json; do
  [[ -f $docdir/$file ]] || fail "$file is not beside the document"
done

for program in pcbhost orvexcheck; do
  page=$prefix/share/man/man1/$program.1
  [[ -f $page ]] || fail "no man page of $program"
  for section in 'EXIT STATUS' 'EXAMPLES' 'SEE ALSO'; do
    grep -q "^\.SH \"\?$section\"\?" "$page" || fail "$program.1 has no $section section"
  done
  grep -qF "$doc" "$page" || fail "$program.1 does not name $doc"
  if grep -q 'docs/board' "$page"; then fail "$program.1 names the document's place in the source tree"; fi
  "$prefix/bin/$program" --version > /dev/null || fail "the installed $program does not run"
done
page=$prefix/share/man/man1/pcbhost.1
grep -q '^\.SH ENVIRONMENT' "$page" || fail "pcbhost.1 has no ENVIRONMENT section"
for variable in SOURCE_DATE_EPOCH TMPDIR; do grep -q "$variable" "$page" || fail "pcbhost.1 does not explain $variable"; done

# The installed programs with the installed example.
cd "$prefix"
"$prefix/bin/pcbhost" export "$docdir/examples/demo.json" out.pcb > /dev/null 2> result.txt || fail "the installed pcbhost cannot export"
grep -q '^wrote out.pcb and out.Rep: ' result.txt || fail "no result line: $(cat result.txt)"
"$prefix/bin/orvexcheck" out.pcb > /dev/null || fail "the installed orvexcheck finds errors in the installed demo's export"
echo "installed into a temporary prefix: programs, man pages, document, schema and examples"
