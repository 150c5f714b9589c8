/*
 * Hands the bytes as text to the host's document loader with a fresh database; the error text is
 * ignored.
 */
#include <string>

#include "Harness.h"
#include "host/pcb/Loader.h"

namespace fuzzharness {

void LoadDescription(const uint8_t* data, size_t size) {
    hostpcb::Database db;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    hostpcb::LoadDocumentText(db, "fuzz.json", text, error);
}

}  // namespace fuzzharness
