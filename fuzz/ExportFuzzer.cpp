// libFuzzer target: a whole export of a generated board description. The
// answer to the negative-coordinates dialog follows from the input's length,
// so that each input always takes the same way and all three are taken.
#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::ExportDescription(data, size, static_cast<fuzzharness::TNegativeCoords>(size % 3));
    return 0;
}
