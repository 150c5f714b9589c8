#include <cstdlib>
#include <string>
#include <string_view>

#include "Harness.h"
#include "common/ParameterString.h"

namespace fuzzharness {

// Besides running the parser, checks that a rebuilt string reads back as the
// values it was built from.
void ParseParameters(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    common::TParameterString params(text);
    const std::string fileName = params.Get("FileName");
    params.Get("FileType");
    params.Set("Result", "True");
    common::TParameterString again(params.Text());
    if (again.Get("Result") != "True") std::abort();
    if (again.Get("FileName") != fileName) std::abort();
}

}  // namespace fuzzharness
