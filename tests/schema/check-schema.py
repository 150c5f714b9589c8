#!/usr/bin/env python3
"""check-schema.py SCHEMA PCBHOST FORMAT_DOC PATH...

Holds the board description's JSON Schema against the host's loader:
- every description the loader opens (the bundled examples, the real boards,
  the fixtures and reproducers given as PATHs, and every whole document among
  the ```json blocks of FORMAT_DOC) is valid under the schema;
- a table of small descriptions: the ones the loader refuses for a misspelt
  key or a malformed value the schema refuses too, the others both accept.
A description the loader refuses for what a schema cannot see (a net that is
not defined, a hole larger than its pad) may pass the schema.
"""
import json
import os
import re
import subprocess
import sys
import tempfile

import jsonschema

# (what, description, valid)
CASES = [
    ("misspelt top-level key", {"objcts": []}, False),
    ("misspelt key of a track", {"objects": [{"kind": "track", "widht": 10}]}, False),
    ("misspelt key of a pad in a component",
     {"components": [{"designator": "U1", "primitives": [{"kind": "pad", "hoel": 30}]}]}, False),
    ("misspelt key of a component", {"components": [{"designater": "U1"}]}, False),
    ("text key in a designator's properties", {"components": [{"designatorText": {"text": "U1"}}]}, False),
    ("misspelt key of a rule", {"rules": [{"kind": "clearance", "gpa": 10}]}, False),
    ("value of another rule kind", {"rules": [{"kind": "clearance", "expansion": 4}]}, False),
    ("misspelt key of a layer entry", {"layers": [{"layer": "TopLayer", "coper": 1.4}]}, False),
    ("misspelt key of a dimension's drawing",
     {"objects": [{"kind": "dimension", "drawing": [{"kind": "track", "widht": 10}]}]}, False),
    ("misspelt key of an outline arc",
     {"objects": [{"kind": "region", "outline": [[0, 0], [10, 0], {"x": 10, "y": 10, "radus": 5}]}]}, False),
    ("misspelt key of a pad's plane values", {"objects": [{"kind": "pad", "plane": {"airgap": 10}}]}, False),
    ("misspelt key of a footprint",
     {"document": "library", "footprints": [{"name": "A", "primitive": []}]}, False),
    ("misspelt object kind", {"objects": [{"kind": "trak"}]}, False),
    ("a pad in a dimension's drawing", {"objects": [{"kind": "dimension", "drawing": [{"kind": "pad"}]}]}, False),
    ("length unit in upper case", {"objects": [{"kind": "track", "width": "0.2MM"}]}, False),
    ("unknown length unit", {"objects": [{"kind": "track", "width": "1cm"}]}, False),
    ("length that is no number", {"objects": [{"kind": "track", "x1": "nanmm"}]}, False),
    ("negative width", {"objects": [{"kind": "track", "width": -1}]}, False),
    ("unknown layer", {"objects": [{"kind": "track", "layer": "TopLayr"}]}, False),
    ("system layer", {"objects": [{"kind": "track", "layer": "ConnectLayer"}]}, False),
    ("nets in a library", {"document": "library", "nets": []}, False),
    ("footprints on a board", {"footprints": []}, False),
    ("document unit in upper case", {"unit": "MM"}, False),
    ("the schema named for editors", {"$schema": "../docs/board.schema.json", "nets": ["GND"]}, True),
    ("inches", {"objects": [{"kind": "track", "x2": "0.4in", "width": "0.01in"}]}, True),
    ("layer name in another case", {"objects": [{"kind": "track", "layer": "keepoutlayer"}]}, True),
    ("an extended mid layer", {"objects": [{"kind": "track", "layer": "MidLayer62"}]}, True),
    ("codes as numbers", {"document": 0, "unit": 0, "rules": [{"kind": 0, "gap": 5}, {"kind": 7}]}, True),
    ("designator text properties",
     {"components": [{"designator": "U1", "designatorText": {"height": "1mm", "font": "serif"}}]}, True),
    ("a library", {"document": "library", "currentFootprint": "B",
                   "footprints": [{"name": "A"}, {"name": "B", "primitives": [{"kind": "pad", "hole": "0.8mm"}]}]},
     True),
]


def loader_accepts(pcbhost, path):
    run = subprocess.run([pcbhost, "describe", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if run.returncode not in (0, 2):
        raise RuntimeError(f"pcbhost describe {path}: exit {run.returncode}\n{run.stdout.decode(errors='replace')}")
    return run.returncode == 0, run.stdout.decode(errors="replace").strip()


def schema_errors(validator, path):
    try:
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
    except (ValueError, UnicodeDecodeError) as e:
        return [f"not JSON: {e}"]
    return [f"{'/'.join(map(str, e.absolute_path)) or '(top)'}: {e.message[:300]}" for e in validator.iter_errors(document)]


def documents_of(format_doc, top_keys):
    """The ```json blocks of the format document that are whole descriptions."""
    with open(format_doc, encoding="utf-8") as f:
        blocks = re.findall(r"```json\n(.*?)```", f.read(), re.S)
    for block in blocks:
        try:
            value = json.loads(block)
        except ValueError:
            continue  # a fragment: a few entries of a list
        if isinstance(value, dict) and value and set(value) <= top_keys:
            yield block


def files_under(paths):
    for path in paths:
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                if name.endswith(".json"):
                    yield os.path.join(path, name)
        elif os.path.exists(path):
            yield path


def main():
    schema_path, pcbhost, format_doc, *paths = sys.argv[1:]
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        files = list(files_under(paths))
        for i, block in enumerate(documents_of(format_doc, set(schema["properties"]))):
            files.append(os.path.join(scratch, f"board-format-example-{i + 1}.json"))
            with open(files[-1], "w", encoding="utf-8") as f:
                f.write(block)
        checked = 0
        for path in files:
            accepted, output = loader_accepts(pcbhost, path)
            errors = schema_errors(validator, path)
            if accepted:
                checked += 1
                if errors:
                    failures.append(f"{path}: the loader opens it, the schema refuses it:\n  " + "\n  ".join(errors[:5]))
            elif not errors:
                print(f"note: {path}: the loader refuses it for what a schema cannot see: {output[:200]}")
        print(f"{checked} descriptions that the loader opens, all checked against the schema")
        before = len(failures)
        for what, description, valid in CASES:
            path = os.path.join(scratch, "case.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(description, f)
            accepted, output = loader_accepts(pcbhost, path)
            errors = schema_errors(validator, path)
            if accepted != valid:
                failures.append(f"{what}: the loader {'opens' if accepted else 'refuses'} it: {output[:200]}")
            if (not errors) != valid:
                failures.append(f"{what}: the schema {'accepts' if not errors else 'refuses'} it: {errors[:2]}")
        if len(failures) == before:
            print(f"{len(CASES)} small descriptions: the schema and the loader agree")
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
