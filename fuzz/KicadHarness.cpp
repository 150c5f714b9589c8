/*
 * Reads the bytes as text with the reader and returns quietly when it rejects them; otherwise
 * loads what it made into a fresh database and turns the whole description into indented JSON
 * text, which is discarded.
 */
#include <memory>
#include <string>

#include "Harness.h"
#include "host/kicad/KicadReader.h"
#include "host/pcb/Loader.h"

namespace fuzzharness {

void LoadKicad(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<kicad::Description> description;
    try {
        description = kicad::ReadText("fuzz.kicad_pcb", text);
    } catch (const kicad::ReadError&) {
        return;
    }
    hostpcb::Database db;
    std::string error;
    hostpcb::LoadDescription(db, "fuzz.kicad_pcb", *description, error);
    // What convert writes: the whole description as JSON text.
    try {
        hostpcb::JsonTree tree;
        description->Whole(tree);
        (void)hostpcb::ToJson(tree.Root()).dump(2);
    } catch (const kicad::ReadError&) {
    }
}

}  // namespace fuzzharness
