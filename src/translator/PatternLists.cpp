/*
 * Keeps named values in insertion order, with an upper-case index for case-blind look-up;
 * UniqueInList numbers a taken name using that look-up.
 */
#include "translator/PatternLists.h"

#include "common/Strings.h"

namespace translator {

int32_t TNameList::IndexOf(std::string_view name) const {
    const auto found = Index_.find(common::UpperCase(name));
    return found == Index_.end() ? -1 : static_cast<int32_t>(found->second);
}

void TNameList::Add(std::string name, int32_t value) {
    // emplace keeps an existing key, so a repeated name stays indexed to its first entry.
    Index_.emplace(common::UpperCase(name), Entries_.size());
    Entries_.emplace_back(std::move(name), value);
}

void TNameList::Clear() {
    Entries_.clear();
    Index_.clear();
}

std::string UniqueInList(const std::string& name, const TNameList& list) {
    if (!list.Contains(name)) return name;
    for (size_t n = 1;; ++n) {
        // With R and R_1 held, R gives R_2.
        std::string candidate = name + "_" + std::to_string(n);
        if (!list.Contains(candidate)) return candidate;
    }
}

}  // namespace translator
