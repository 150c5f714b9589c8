/*
 * Add and Find share one binary search, Position, over Entries kept in NameLess order. Add inserts
 * a new name where that search lands, and Find checks the entry found there with SameText.
 */
#include "shell/ComTable.h"

#include <algorithm>

#include "common/Strings.h"
#include "shell/Commands_SaveOrvex.h"

namespace shell {
namespace {

// Only ASCII a to z are folded; every other byte compares as it is.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The order of SameText: names that differ only in case are equal.
bool NameLess(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Upper(x) < Upper(y); });
}

auto Position(const std::vector<TCommand>& entries, std::string_view name) {
    // lower_bound gives the first entry not less than the name, so a name already present, in any
    // case, is found exactly here.
    return std::lower_bound(entries.begin(), entries.end(), name,
                            [](const TCommand& entry, std::string_view key) { return NameLess(entry.Name, key); });
}

}  // namespace

void TCommandTable::Add(std::string_view name, TCommandHandler handler) {
    const auto place = Position(Entries, name);
    if (place != Entries.end() && common::SameText(place->Name, name)) return;
    Entries.insert(place, TCommand{std::string(name), handler});
}

const TCommand* TCommandTable::Find(std::string_view name) const {
    const auto place = Position(Entries, name);
    return place != Entries.end() && common::SameText(place->Name, name) ? &*place : nullptr;
}

TCommandTable SaveVORNPCBCommands() {
    TCommandTable table;
    table.Add("SaveVORNPCBFile", ExportBoardCommand);
    // "SaveVORNLibrary" sorts before "SaveVORNPCBFile" ('L' before 'P'), so this Add inserts at
    // the front.
    table.Add("SaveVORNLibrary", ExportLibraryCommand);
    return table;
}

}  // namespace shell
