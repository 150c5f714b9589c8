// libFuzzer target: the plug-in's parameter-string parser.
#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::ParseParameters(data, size);
    return 0;
}
