// libFuzzer target: the KiCad reader and the loader of what it makes.
#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::LoadKicad(data, size);
    return 0;
}
