// libFuzzer target: the host's board-description loader.
#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::LoadDescription(data, size);
    return 0;
}
