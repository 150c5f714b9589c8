// The footprint patterns of a PCB design: the analysis of the components into
// shared pattern trees, and the pattern definitions of the library section.
#include "common/Strings.h"
#include "translator/OrvexObjects.h"
#include "translator/Save.h"

namespace translator {

int32_t TOrvexExporter::ComponentPatternOf(pcbapi::THandle component) const {
    const auto found = ComponentPatternIndex.find(component);
    return found == ComponentPatternIndex.end() ? -1 : static_cast<int32_t>(found->second);
}

int32_t TOrvexExporter::PatternIndexOf(const std::string& uniqueName) const {
    const int32_t entry = PatternNames.IndexOf(uniqueName);
    return entry < 0 ? -1 : PatternNames.Value(static_cast<size_t>(entry));
}

std::string TOrvexExporter::PatternRefName(const std::string& uniqueName) const {
    const int32_t index = PatternIndexOf(uniqueName);
    if (index < 0) return common::ShortPatternName(uniqueName, 30);
    return Patterns[static_cast<size_t>(index)].PatternRefName;
}

std::string TOrvexExporter::CompDefRefName(const std::string& uniqueName) const {
    const int32_t index = PatternIndexOf(uniqueName);
    if (index < 0) return common::ShortName(uniqueName, 30);
    return Patterns[static_cast<size_t>(index)].CompDefRefName;
}

}  // namespace translator
