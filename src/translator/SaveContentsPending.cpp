// Copper pours, split planes, dimensions and rooms of the design section are
// not written yet: their writers put out nothing, which leaves the layer
// records around them well formed. This file goes when their records come.
#include "translator/Save.h"

namespace translator {

void TOrvexExporter::WriteCopperPour(pcbapi::THandle) {}

void TOrvexExporter::WritePlaneObject(pcbapi::THandle) {}

void TOrvexExporter::WriteDimension(pcbapi::THandle) {}

bool TOrvexExporter::WriteRooms() { return true; }

}  // namespace translator
