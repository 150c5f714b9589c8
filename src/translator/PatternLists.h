// The exporter's lists of footprint patterns and of the components placed
// from them, and the list of names it reuses as a work area.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "board/PcbApi.h"

namespace translator {

class TOrvexPatternDef;

// Names in insertion order, each with a value, looked up without regard to
// case (ASCII). A name may be added twice; look-ups find its first entry.
// The look-up goes through an index of upper-case names, so it answers what a
// search from the front would, in constant time.
class TNameList {
public:
    // -1 when the list does not hold the name.
    int32_t IndexOf(std::string_view name) const;
    bool Contains(std::string_view name) const { return IndexOf(name) >= 0; }
    void Add(std::string name, int32_t value = 0);
    const std::string& Name(size_t index) const { return Entries_[index].first; }
    int32_t Value(size_t index) const { return Entries_[index].second; }
    size_t Size() const { return Entries_.size(); }
    bool Empty() const { return Entries_.empty(); }
    void Clear();

private:
    std::vector<std::pair<std::string, int32_t>> Entries_;
    std::unordered_map<std::string, size_t> Index_;
};

// The name itself when the list does not hold it (without regard to case),
// otherwise the first of name_1, name_2, ... that it does not hold.
std::string UniqueInList(const std::string& name, const TNameList& list);

// One pattern definition of a PCB design.
struct TPatternEntry {
    // The unique pattern name (base name, "_", a number).
    std::string Name;
    std::unique_ptr<TOrvexPatternDef> Pattern;
    // The names the file defines for the pattern and for its component
    // definition: the unique name shortened (to 30 characters, by
    // ShortPatternName and ShortName) and, when shortening made it equal to
    // an earlier one, made unique again. Not yet escaped.
    std::string PatternRefName;
    std::string CompDefRefName;
};

// The pattern of one placed component.
struct TComponentPatternEntry {
    // The unique pattern name under which the component's pattern was filed.
    std::string Name;
    pcbapi::THandle Component = 0;
    // The pattern's position in the exporter's Patterns.
    size_t PatternIndex = 0;
};

}  // namespace translator
