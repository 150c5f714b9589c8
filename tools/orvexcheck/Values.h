// The values of the records: what a reader needs to use each of them.
#pragma once

#include "reader/Reader.h"

namespace orvexcheck {

// One error per value a reader cannot use: a word or a quoted value where a
// number belongs, a number that is not finite in its unit (the file unit of
// the asciiHeader for a bare number), a negative length where none can be
// negative (widths, radii, sizes, diameters), a fraction or a unit where a
// whole number belongs, a unit on an angle, a record with too few or too many
// values (a point needs x and y), and a word outside the record's
// enumeration (file units, shape types, True/False ...). Numbers of records
// this table does not know are checked for being finite.
void CheckValues(const orvexreader::TDocument& document, orvexreader::TDiagnostics& diagnostics);

}  // namespace orvexcheck
