/*
 * Checks an Orvex ASCII file beyond what the reader parses and turns the findings into a text or
 * JSON report. CheckText rejects text whose first line lacks the magic start, mends bare LF line
 * ends into CR LF with a single finding, parses, and only on a balanced tree runs TChecker and
 * CheckValues, all writing into one TDiagnostics that Summarise copies into the TResult. TChecker
 * must run its passes in order: the top-level sections first, then the named definitions and layer
 * numbers they hold, then the references and counts that look those up, then the search for
 * pattern definitions that place themselves. Report and ReportJson read only the TResult, so the
 * same result can be printed either way.
 */
#include "Checker.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "Input.h"
#include "Values.h"
#include "common/Utf8.h"

namespace orvexcheck {

using orvexreader::TDiagnostics;
using orvexreader::TDocument;
using orvexreader::TItem;
using orvexreader::TItemKind;

namespace {

// Wraps text in double quotes for messages, without escaping anything inside it.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Accepts an optional leading '-' followed only by decimal digits, at most 18 of them, so that
// result * 10 cannot overflow a long long; "", "-", "+5" and "1.0" all fail and leave value
// untouched. Example: "-42" gives i = 1, result 42, value -42.
bool ParseInteger(std::string_view text, long long& value) {
    // A lone "-" keeps i at 0, so the digit loop rejects it.
    size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() - i > 18) return false;
    long long result = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        result = result * 10 + (text[i] - '0');
    }
    // text is not empty here, since the empty case returned above.
    value = text[0] == '-' ? -result : result;
    return true;
}

// The form in which netClass records write a class name: blanks, '/', ':'
// and '\' as '_'; a name of more than 20 characters cut to 18 and ended by
// a two-digit check value of the whole name. Class-to-class rules name the
// classes as the design rules do, in full.
std::string ShortClassName(std::string_view name) {
    constexpr size_t Limit = 20;
    std::string copy(name);
    for (char& c : copy)
        if (c == ' ' || c == '/' || c == ':' || c == '\\') c = '_';
    // Names of up to 20 characters keep their length; only the four characters are replaced.
    if (name.size() <= Limit) return copy;
    // The check value runs over the original name, before the replacements: it starts from the
    // length modulo 256, and for each byte the eight-bit value is rotated left by one and the byte
    // is xored in, so it stays within 0 to 255.
    unsigned check = static_cast<unsigned>(name.size() % 256);
    for (unsigned char c : name) check = (((check << 1) | (check >> 7)) & 0xFFu) ^ c;
    static const char digits[] = "0123456789ABCDEF";
    // Example: a 25-character name keeps its first 18 mended characters and gets the high and then
    // the low hex digit of the check value, 20 characters in all.
    return copy.substr(0, Limit - 2) + digits[check >> 4] + digits[check & 15];
}

// One kind of named definition. Defined maps each name, compared through TNameHash and TNameEqual,
// to the first record that defined it, with string_view keys into the document's text. Count
// counts every record of the kind, duplicates and nameless ones included, and feeds the summary.
struct TNames {
    const char* What;  // for messages: "pad style"
    std::unordered_map<std::string_view, const TItem*, orvexreader::TNameHash, orvexreader::TNameEqual> Defined;
    size_t Count = 0;
};

// How a reference record's value is looked up: a quoted name in a TNames, a whole number in
// Layers, or a net class name that may also be given in full.
enum class TTarget { Name, LayerNumber, NetClass };

// Names is null for the layer-number reference, whose target is Layers.
struct TReference {
    std::string_view Keyword;
    TTarget Target;
    TNames* Names;
};

// Holds references to the document and diagnostics it works on, plus the sections, definitions and
// layers it collects; it is used once, through Run.
class TChecker {
public:
    TChecker(const TDocument& document, TDiagnostics& diagnostics) : Doc(document), Diagnostics(diagnostics) {}

    // The passes depend on this order: CollectDefinitions reads Sections, CheckReferences and
    // CheckComponentDefinitions look names up in what it filled, and CheckPatternLoops uses
    // Patterns.Defined. A file counts as a PCB design when either the netlist or the pcbDesign
    // section is present, even if the other is missing.
    void Run(TResult& result) {
        CheckTopLevel();
        result.PcbDesign = Sections[Netlist] || Sections[Design];
        CollectDefinitions();
        CheckReferences();
        CheckComponentDefinitions();
        CheckPatternLoops();
        result.Counts = {PadStyles.Count, ViaStyles.Count, TextStyles.Count, Patterns.Count, CompDefs.Count,
                         CompInsts.Count, Nets.Count,      NetClasses.Count, LayerCount};
    }

private:
    // Indexes into Sections and into CheckTopLevel's keyword tables, in the order the sections
    // must appear.
    enum { Header, Library, Netlist, Design, SectionCount };

    // Each finding is placed at the item's line and the column the document computes for it.
    void Error(const TItem& item, std::string message) {
        Diagnostics.Error(item.Line, Doc.Column(item), std::move(message));
    }
    void Warning(const TItem& item, std::string message) {
        Diagnostics.Warning(item.Line, Doc.Column(item), std::move(message));
    }
    void Note(const TItem& item, std::string message) {
        Diagnostics.Note(item.Line, Doc.Column(item), std::move(message));
    }
    // Gives the keyword as it opens a record, quoted: Record("net") is "\"(net\"".
    std::string Record(std::string_view keyword) { return "\"(" + std::string(keyword) + "\""; }

    // The sections by their first record; then their order, what is missing
    // and whether each has its fixed name.
    void CheckTopLevel() {
        static constexpr std::array<std::string_view, SectionCount> Keywords = {"asciiHeader", "library", "netlist",
                                                                                 "pcbDesign"};
        // The header has no fixed name, so its empty entry makes the name check skip it.
        static constexpr std::array<std::string_view, SectionCount> Names = {"", "Library_1", "Netlist_1",
                                                                              "PcbDesign_1"};
        std::vector<size_t> order;
        for (const TItem& item : Doc.TopLevel()) {
            const std::string_view keyword = Doc.Text(item);
            size_t k = 0;
            while (k < SectionCount && Keywords[k] != keyword) ++k;
            // Unknown keywords and repeats of a known one are reported and kept out of Sections
            // and order, so only the first record of each kind is checked further.
            if (k == SectionCount) {
                Error(item, "unexpected top-level record " + Record(keyword) +
                                ": the file holds asciiHeader, library and, for a PCB design, netlist and pcbDesign");
            } else if (Sections[k]) {
                Error(item, "a second " + Record(keyword) + " record; the first is on line " +
                                std::to_string(Sections[k]->Line));
            } else {
                Sections[k] = &item;
                order.push_back(k);
            }
        }
        // For each section, the first earlier section with a larger index is reported, once per
        // section because of the break. Example: library then asciiHeader gives order {1, 0}; at i
        // = 1, order[0] = 1 > 0, so the asciiHeader record gets "must come before \"(library\"".
        for (size_t i = 0; i < order.size(); ++i)
            for (size_t earlier = 0; earlier < i; ++earlier)
                if (order[earlier] > order[i]) {
                    Error(*Sections[order[i]],
                          Record(Keywords[order[i]]) + " must come before " + Record(Keywords[order[earlier]]));
                    break;
                }
        for (size_t k = 0; k < SectionCount; ++k) {
            if (!Sections[k] || Names[k].empty()) continue;
            const TItem* name = Doc.FirstString(*Sections[k]);
            if (!name || Doc.Text(*name) != Names[k])
                Error(*Sections[k], "the " + std::string(Keywords[k]) + " section is named " + Quoted(Names[k]));
        }
        if (!Sections[Header]) Diagnostics.Error(0, 0, "the file holds no (asciiHeader record");
        if (!Sections[Library]) Diagnostics.Error(0, 0, "the file holds no (library \"Library_1\" record");
        // The netlist and pcbDesign sections come as a pair; the one present is reported when the
        // other is missing.
        if (Sections[Netlist] && !Sections[Design])
            Error(*Sections[Netlist],
                  "the netlist of a PCB design is followed by (pcbDesign \"PcbDesign_1\", which is missing");
        if (Sections[Design] && !Sections[Netlist])
            Error(*Sections[Design], "the design section of a PCB design follows (netlist \"Netlist_1\", which is missing");
    }

    // The record is counted before its name is looked at, so nameless and duplicate definitions
    // still count. The first record for a name wins; later ones are errors that point to its line.
    void Define(TNames& names, const TItem& record) {
        ++names.Count;
        const TItem* name = Doc.FirstString(record);
        if (!name) {
            Error(record, Record(Doc.Text(record)) + " has no quoted name");
            return;
        }
        const auto [at, added] = names.Defined.emplace(Doc.Text(*name), &record);
        if (added) return;
        // A record is stored only when it has a name, so FirstString on the stored record is not
        // null here.
        const std::string_view first = Doc.Text(*Doc.FirstString(*at->second));
        std::string message = std::string(names.What) + " " + Quoted(Doc.Text(*name)) +
                              " is defined twice; the first definition is on line " +
                              std::to_string(at->second->Line);
        // The two spellings can differ only when TNameEqual matches them; the message then shows
        // the first.
        if (first != Doc.Text(*name))
            message += ", as " + Quoted(first) + " (names are compared without regard to case)";
        Error(record, message);
    }

    void CollectDefinitions() {
        // Each section lists up to five keywords. The netlist's three leave the last two pairs
        // empty, with a null TNames, which the names test below skips.
        const std::pair<int, std::array<std::pair<std::string_view, TNames*>, 5>> sections[] = {
            {Library,
             {{{"padStyleDef", &PadStyles},
               {"viaStyleDef", &ViaStyles},
               {"textStyleDef", &TextStyles},
               {"patternDefExtended", &Patterns},
               {"compDef", &CompDefs}}}},
            {Netlist, {{{"compInst", &CompInsts}, {"net", &Nets}, {"netClass", &NetClasses}}}},
        };
        for (const auto& [section, kinds] : sections) {
            if (!Sections[section]) continue;
            for (const TItem& item : Doc.ItemsOf(*Sections[section])) {
                if (item.Kind != TItemKind::Record) continue;
                for (const auto& [keyword, names] : kinds)
                    if (names && Doc.Text(item) == keyword) Define(*names, item);
            }
        }
        if (Sections[Design])
            for (const TItem& item : Doc.ItemsOf(*Sections[Design]))
                if (item.Kind == TItemKind::Record && Doc.Text(item) == "layerDef") DefineLayer(item);
    }

    // LayerCount counts every layerDef, including those rejected below. The number is the first
    // item inside the record's (layerNum child and must pass ParseInteger.
    void DefineLayer(const TItem& record) {
        ++LayerCount;
        const TItem* number = Doc.Child(record, "layerNum");
        long long value = 0;
        if (!number || number->First == orvexreader::NoItem || !ParseInteger(Doc.Text(Doc.At(number->First)), value)) {
            Error(record, "the layerDef has no whole (layerNum");
            return;
        }
        const TItem* name = Doc.FirstString(record);
        const std::string layer = name ? "layer " + Quoted(Doc.Text(*name)) : "a layer";
        // Number 0 is only warned about and never entered in Layers, so a layerNumRef 0 still
        // finds no layerDef.
        if (value == 0) {
            Warning(*number, layer + " has the number 0, which marks a layer outside the file's layer list");
            return;
        }
        // Example: two layerDefs with (layerNum 3) keep the first in Layers, and the second is
        // reported with the first one's line.
        const auto [at, added] = Layers.emplace(value, number);
        if (!added)
            Error(*number, "layer number " + std::to_string(value) + " is defined twice; the first definition is on line " +
                               std::to_string(at->second->Line));
    }

    // A linear search of the ten-entry References table by keyword; null for keywords that are not
    // references.
    const TReference* FindReference(std::string_view keyword) const {
        for (const TReference& reference : References)
            if (reference.Keyword == keyword) return &reference;
        return nullptr;
    }

    // Items are stored in document order, so an item lies in the library
    // section exactly when its offset lies within the section's span.
    bool InLibrary(const TItem& item) const {
        const TItem* library = Sections[Library];
        if (!library) return false;
        // When the library is the last top-level item, its span runs to the end of all offsets.
        const uint32_t end = library->Next != orvexreader::NoItem ? Doc.At(library->Next).Offset : UINT32_MAX;
        // The strict lower bound leaves out the library record itself.
        return item.Offset > library->Offset && item.Offset < end;
    }

    // Checks each reference record against the definitions collected before. Layer references are
    // skipped in a file without a pcbDesign section, which defines no layers.
    void CheckReferences() {
        const bool layersDefined = Sections[Design] != nullptr;
        for (const TItem& item : Doc.AllItems()) {
            if (item.Kind != TItemKind::Record) continue;
            const std::string_view keyword = Doc.Text(item);
            const TReference* reference = FindReference(keyword);
            if (!reference) continue;
            if (reference->Target == TTarget::LayerNumber) {
                if (layersDefined) CheckLayerReference(item, InLibrary(item));
                continue;
            }
            const TItem* name = Doc.FirstString(item);
            if (!name) {
                Error(item, Record(keyword) + " has no quoted name");
                continue;
            }
            const std::string_view value = Doc.Text(*name);
            // A name that matches, as TNameEqual compares, needs no further check.
            if (reference->Names->Defined.count(value)) continue;
            // A net class given in full still resolves when its short form, as ShortClassName
            // makes it, is defined; that gives a warning rather than an error.
            if (reference->Target == TTarget::NetClass && NetClasses.Defined.count(ShortClassName(value))) {
                Warning(item, "classNameRef " + Quoted(value) + " names a net class by its full name; the netClass record "
                              "writes it as " + Quoted(ShortClassName(value)));
                continue;
            }
            Error(item, std::string(keyword) + " " + Quoted(value) + " names no " + reference->Names->What +
                            " defined in the file");
        }
    }

    // Styles and patterns are written once for every design: they name the
    // format's fixed layer numbers (0 for a layer outside the layer list)
    // whether or not this design defines the layer, which is valid. Contents
    // of the design itself on an undefined layer are most likely a mistake.
    void CheckLayerReference(const TItem& record, bool inLibrary) {
        long long value = 0;
        // The layer number is the record's first item.
        if (record.First == orvexreader::NoItem || !ParseInteger(Doc.Text(Doc.At(record.First)), value)) {
            Error(record, "layerNumRef needs a whole layer number");
            return;
        }
        if (Layers.count(value)) return;
        const std::string message = "layer number " + std::to_string(value) + " has no layerDef";
        // Example: (layerNumRef 0) inside the library with no layerDef 0 gives a note with the
        // remark on 0; (layerNumRef 7) in the design without a layerDef 7 gives a warning.
        if (inLibrary)
            Note(record, value == 0 ? message + " (0 marks a layer outside the file's layer list)" : message);
        else
            Warning(record, message);
    }

    size_t CountRecords(const TItem& record, std::string_view keyword) const {
        size_t count = 0;
        for (const TItem& item : Doc.ItemsOf(record))
            if (item.Kind == TItemKind::Record && Doc.Text(item) == keyword) ++count;
        return count;
    }

    // A count record such as (numPins 2) compared with what it counts.
    void CheckCount(const TItem& definition, const TItem* holder, std::string_view keyword, size_t actual,
                    const std::string& counted) {
        // holder is null when the definition lacks the record that should hold the count; the
        // error then points at the definition.
        const TItem* count = holder ? Doc.Child(*holder, keyword) : nullptr;
        long long value = 0;
        const TItem* name = Doc.FirstString(definition);
        const std::string what = "component definition " + Quoted(name ? Doc.Text(*name) : "");
        if (!count || count->First == orvexreader::NoItem || !ParseInteger(Doc.Text(Doc.At(count->First)), value)) {
            Error(holder ? *holder : definition, what + " has no whole (" + std::string(keyword));
            return;
        }
        // A negative count is rejected before the cast, which would otherwise turn it into a huge
        // unsigned value. Example: (numPins 2) with three compPin records gives "numPins 2 but
        // component definition \"X\" has 3 compPin records".
        if (value < 0 || static_cast<unsigned long long>(value) != actual)
            Error(*count, std::string(keyword) + " " + std::to_string(value) + " but " + what + " has " +
                              std::to_string(actual) + " " + counted);
    }

    void CheckComponentDefinitions() {
        // Component definitions are looked for only in the library section.
        if (!Sections[Library]) return;
        for (const TItem& definition : Doc.ItemsOf(*Sections[Library])) {
            if (definition.Kind != TItemKind::Record || Doc.Text(definition) != "compDef") continue;
            CheckCount(definition, Doc.Child(definition, "compHeader"), "numPins", CountRecords(definition, "compPin"),
                       "compPin records");
            const TItem* attached = Doc.Child(definition, "attachedPattern");
            // numPads is checked only for definitions with an attachedPattern; a missing padPinMap
            // counts as zero entries.
            if (!attached) continue;
            const TItem* map = Doc.Child(*attached, "padPinMap");
            CheckCount(definition, attached, "numPads", map ? CountRecords(*map, "padNum") : 0,
                       "entries in its padPinMap");
        }
    }

    // The pattern definitions that the pattern records inside a definition
    // place, as (pattern record, definition) pairs.
    std::vector<std::pair<const TItem*, const TItem*>> PlacedIn(const TItem& definition) const {
        // Each record found is pushed and its own items searched in turn, so pattern records
        // nested inside other records are found too; the pairs come in stack order, not file
        // order.
        std::vector<std::pair<const TItem*, const TItem*>> placed;
        std::vector<const TItem*> open = {&definition};
        while (!open.empty()) {
            const TItem* record = open.back();
            open.pop_back();
            for (const TItem& item : Doc.ItemsOf(*record)) {
                if (item.Kind != TItemKind::Record) continue;
                open.push_back(&item);
                if (Doc.Text(item) != "pattern") continue;
                const TItem* reference = Doc.Child(item, "patternRef");
                const TItem* name = reference ? Doc.FirstString(*reference) : nullptr;
                // A pattern record whose patternRef is missing, or names no definition, adds no
                // pair; CheckReferences reports the unknown name.
                const auto target = name ? Patterns.Defined.find(Doc.Text(*name)) : Patterns.Defined.end();
                if (target != Patterns.Defined.end()) placed.emplace_back(&item, target->second);
            }
        }
        return placed;
    }

    // A pattern definition that places itself, directly or through others,
    // has no end: each loop is reported at the pattern record that closes it.
    void CheckPatternLoops() {
        std::vector<const TItem*> definitions;  // in file order, so that the findings are too
        // Maps each definition that places at least one pattern to its pairs; a definition without
        // an entry places nothing.
        std::unordered_map<const TItem*, std::vector<std::pair<const TItem*, const TItem*>>> placed;
        for (const auto& [name, definition] : Patterns.Defined) {
            std::vector<std::pair<const TItem*, const TItem*>> targets = PlacedIn(*definition);
            if (targets.empty()) continue;
            placed.emplace(definition, std::move(targets));
            definitions.push_back(definition);
        }
        // Patterns.Defined is an unordered map, so its order means nothing; sorting by offset
        // restores file order.
        std::sort(definitions.begin(), definitions.end(),
                  [](const TItem* a, const TItem* b) { return a->Offset < b->Offset; });
        // A definition that is absent from state is unvisited; it is Open while on the current
        // path and Done once all its placements are explored.
        enum class TState { Open, Done };
        std::unordered_map<const TItem*, TState> state;
        for (const TItem* start : definitions) {
            if (state.count(start)) continue;
            // Depth first, without recursion: (definition, next of its placements).
            std::vector<std::pair<const TItem*, size_t>> path = {{start, 0}};
            state[start] = TState::Open;
            while (!path.empty()) {
                // The bindings refer into path's last element and stay valid only until path
                // grows.
                auto& [definition, next] = path.back();
                const auto edges = placed.find(definition);
                // A definition with no entry in placed, such as a target that places nothing,
                // finishes at once.
                if (edges == placed.end() || next == edges->second.size()) {
                    state[definition] = TState::Done;
                    path.pop_back();
                    continue;
                }
                // next is advanced before the push below, which can reallocate path and invalidate
                // the bindings.
                const auto [record, target] = edges->second[next++];
                const auto seen = state.find(target);
                if (seen == state.end()) {
                    state[target] = TState::Open;
                    path.emplace_back(target, 0);
                } else if (seen->second == TState::Open) {
                    // Every definition in Patterns.Defined was entered with a name, so FirstString
                    // is not null.
                    const std::string_view name = Doc.Text(*Doc.FirstString(*target));
                    std::string message = "pattern definition " + Quoted(name) + " places itself";
                    if (target != definition)
                        message += " through " + Quoted(Doc.Text(*Doc.FirstString(*definition)));
                    Error(*record, message + ": a reader would place it without end");
                }
            }
        }
    }

    const TDocument& Doc;
    TDiagnostics& Diagnostics;
    // Indexed by the section enum. An entry stays null when its section is missing and holds the
    // first record when the section is repeated.
    std::array<const TItem*, SectionCount> Sections = {};
    TNames PadStyles{"pad style", {}}, ViaStyles{"via style", {}}, TextStyles{"text style", {}},
        Patterns{"pattern definition", {}}, CompDefs{"component definition", {}},
        CompInsts{"component instance", {}}, Nets{"net", {}}, NetClasses{"net class", {}};
    // Maps each non-zero layer number to its layerNum record; keying by number is what finds
    // duplicates.
    std::unordered_map<long long, const TItem*> Layers;
    size_t LayerCount = 0;
    // node names a component instance, as refDesRef does; layerNumRef has no TNames and goes to
    // CheckLayerReference.
    const TReference References[10] = {
        {"padStyleRef", TTarget::Name, &PadStyles}, {"viaStyleRef", TTarget::Name, &ViaStyles},
        {"textStyleRef", TTarget::Name, &TextStyles}, {"patternRef", TTarget::Name, &Patterns},
        {"compRef", TTarget::Name, &CompDefs},       {"refDesRef", TTarget::Name, &CompInsts},
        {"netNameRef", TTarget::Name, &Nets},         {"node", TTarget::Name, &CompInsts},
        {"classNameRef", TTarget::NetClass, &NetClasses}, {"layerNumRef", TTarget::LayerNumber, nullptr},
    };
};

// Example: Plural(1, "error", "errors") is "1 error", and a count of 0 gives "0 errors".
std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

namespace {

// The magic line's start, which marks a file of the format.
constexpr std::string_view Magic = "ORVEX_ASCII";

// The number of line ends that were bare, and the 1-based line and column of the first.
struct TBareLineEnds {
    size_t Count = 0;
    uint32_t FirstLine = 0, FirstColumn = 0;
};

// The line ends that are a bare LF, made CR LF in `text`: a file written with
// LF line ends is one finding, not one per line.
TBareLineEnds MendBareLineEnds(std::string& text) {
    TBareLineEnds bare;
    uint32_t line = 1;
    size_t lineStart = 0;
    // Every LF ends a line, bare or not, so line and lineStart advance on each one.
    for (size_t i = 0; (i = text.find('\n', i)) != std::string::npos; ++i) {
        if (i == 0 || text[i - 1] != '\r') {
            if (bare.Count++ == 0) {
                bare.FirstLine = line;
                bare.FirstColumn = static_cast<uint32_t>(i - lineStart + 1);
            }
        }
        ++line;
        lineStart = i + 1;
    }
    if (bare.Count == 0) return bare;
    std::string mended;
    // Each bare LF gains exactly one CR, so the reserve is the final size.
    mended.reserve(text.size() + bare.Count);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) mended += '\r';
        mended += text[i];
    }
    text = std::move(mended);
    return bare;
}

void Summarise(const TDiagnostics& diagnostics, TResult& result) {
    // Copies the findings, sorted by place, with the count for each severity; Dropped is the
    // number of findings the diagnostics did not keep.
    result.Findings = diagnostics.SortedByPlace();
    result.Errors = diagnostics.Errors();
    result.Warnings = diagnostics.Warnings();
    result.Notes = diagnostics.Notes();
    result.Dropped = diagnostics.Dropped();
}

}  // namespace

TResult CheckText(std::string text) {
    TResult result;
    TDiagnostics diagnostics;
    // Only the start of the text is compared; empty text passes on to the parser.
    if (!text.empty() && std::string_view(text).substr(0, Magic.size()) != Magic) {
        // Most likely some other file: its every line would be a finding.
        diagnostics.Error(1, 1, "line 1 is not the magic line ORVEX_ASCII \"<file name>\": not a file of the format");
        result.OrvexFile = false;
        Summarise(diagnostics, result);
        return result;
    }
    // Mending before parsing lets the reader see CR LF everywhere, so bare LFs give just the one
    // finding below.
    const TBareLineEnds bare = MendBareLineEnds(text);
    if (bare.Count == 1)
        diagnostics.Error(bare.FirstLine, bare.FirstColumn, "the line ends in a bare LF: every line ends in CR LF");
    else if (bare.Count > 1)
        diagnostics.Error(bare.FirstLine, bare.FirstColumn,
                          std::to_string(bare.Count) +
                              " lines end in a bare LF, the first here: every line ends in CR LF");
    const TDocument document = orvexreader::Parse(std::move(text), diagnostics);
    // An unbalanced tree is only a guess: its definitions and references would
    // give a flood of findings that all come from the one missing parenthesis.
    if (document.Balanced()) {
        // The checker is a temporary: its maps live only for this call, while the counts go into
        // result.
        TChecker(document, diagnostics).Run(result);
        CheckValues(document, diagnostics);
    }
    Summarise(diagnostics, result);
    // Balanced is recorded even when the checks were skipped, so the reports can say why.
    result.Balanced = document.Balanced();
    return result;
}

// An unreadable file gives a result with Readable false and the reason; nothing is parsed.
TResult CheckFile(const std::string& path) {
    std::string text, error;
    if (!ReadFile(path, text, error)) {
        TResult result;
        result.Readable = false;
        result.ReadError = error;
        return result;
    }
    return CheckText(std::move(text));
}

namespace {

// Any severity other than error or warning prints as "note".
const char* SeverityName(orvexreader::TSeverity severity) {
    return severity == orvexreader::TSeverity::Error     ? "error"
           : severity == orvexreader::TSeverity::Warning ? "warning"
                                                         : "note";
}

// Why a file was not checked beyond the reader; empty when it was.
std::string_view NotCheckedBecause(const TResult& result) {
    // The magic-line test comes first, since such a file is not parsed at all.
    if (!result.OrvexFile) return "not an Orvex file";
    if (!result.Balanced) return "unbalanced parentheses";
    return {};
}

// The counts as the summary line names them, in its order.
std::vector<std::pair<const char*, size_t>> CountsOf(const TResult& result) {
    // The five library counts always appear and the four design counts only for a PCB design, in
    // the order Report uses.
    const TCounts& c = result.Counts;
    std::vector<std::pair<const char*, size_t>> counts = {
        {"padStyles", c.PadStyles}, {"viaStyles", c.ViaStyles}, {"textStyles", c.TextStyles},
        {"patterns", c.Patterns},   {"componentDefinitions", c.CompDefs}};
    if (result.PcbDesign)
        counts.insert(counts.end(), {{"componentInstances", c.CompInsts},
                                     {"nets", c.Nets},
                                     {"netClasses", c.NetClasses},
                                     {"layers", c.Layers}});
    return counts;
}

}  // namespace

// Writes one line per finding as "file:line:column: severity: message", leaving out a zero line or
// column, then a summary line; summaryOnly keeps just the summary. Example summary: "a.pcb:
// library only: 1 pad style, …; 0 errors, 2 warnings, 0 notes".
std::string Report(std::string_view fileName, const TResult& result, bool summaryOnly) {
    const std::string name(fileName);
    // An unreadable file gives a single error line, with no summary counts.
    if (!result.Readable) return name + ": error: cannot read the file: " + result.ReadError + "\n";
    std::string text;
    if (!summaryOnly) {
        for (const orvexreader::TDiagnostic& finding : result.Findings) {
            text += name;
            if (finding.Line != 0) text += ":" + std::to_string(finding.Line);
            if (finding.Column != 0) text += ":" + std::to_string(finding.Column);
            text += std::string(": ") + SeverityName(finding.Severity) + ": " + finding.Message + "\n";
        }
        if (result.Dropped != 0)
            text += name + ": note: " + Plural(result.Dropped, "more finding", "more findings") + " not shown\n";
    }
    text += name + ": ";
    const TCounts& c = result.Counts;
    if (const std::string_view reason = NotCheckedBecause(result); !reason.empty()) {
        text += "not checked further (" + std::string(reason) + ")";
    } else {
        text += result.PcbDesign ? "PCB design: " : "library only: ";
        text += Plural(c.PadStyles, "pad style", "pad styles") + ", " + Plural(c.ViaStyles, "via style", "via styles") +
                ", " + Plural(c.TextStyles, "text style", "text styles") + ", " +
                Plural(c.Patterns, "pattern", "patterns") + ", " +
                Plural(c.CompDefs, "component definition", "component definitions");
        if (result.PcbDesign)
            text += ", " + Plural(c.CompInsts, "component instance", "component instances") + ", " +
                    Plural(c.Nets, "net", "nets") + ", " + Plural(c.NetClasses, "net class", "net classes") + ", " +
                    Plural(c.Layers, "layer", "layers");
    }
    text += "; " + Plural(result.Errors, "error", "errors") + ", " + Plural(result.Warnings, "warning", "warnings") +
            ", " + Plural(result.Notes, "note", "notes") + "\n";
    return text;
}

std::string JsonString(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // The helper's return value is taken as the number of bytes it consumed from position
            // i; the -1 offsets the loop's own increment.
            i += common::AppendUtf8OrLatin1(out, text, i) - 1;
        }
    }
    return out + "\"";
}

// Builds one JSON object: file and readable, then either checked with kind and counts, or checked
// false with the reason, then, unless summaryOnly, the findings and how many were not kept, and
// last the three severity counts.
std::string ReportJson(std::string_view fileName, const TResult& result, bool summaryOnly) {
    std::string json = "{\"file\": " + JsonString(fileName);
    // The unreadable case ends early, without any counts of findings.
    if (!result.Readable) return json + ", \"readable\": false, \"error\": " + JsonString("cannot read the file: " + result.ReadError) + "}";
    json += ", \"readable\": true";
    if (const std::string_view reason = NotCheckedBecause(result); !reason.empty()) {
        json += ", \"checked\": false, \"reason\": " + JsonString(reason);
    } else {
        json += ", \"checked\": true, \"kind\": ";
        json += result.PcbDesign ? "\"PCB design\"" : "\"library only\"";
        json += ", \"counts\": {";
        const char* separator = "";
        for (const auto& [key, count] : CountsOf(result)) {
            json += separator + JsonString(key) + ": " + std::to_string(count);
            separator = ", ";
        }
        json += "}";
    }
    if (!summaryOnly) {
        json += ", \"findings\": [";
        const char* separator = "";
        for (const orvexreader::TDiagnostic& finding : result.Findings) {
            json += separator;
            // Unlike Report, line and column appear even when 0, as they do for file-wide
            // findings.
            json += "{\"line\": " + std::to_string(finding.Line) + ", \"column\": " + std::to_string(finding.Column) +
                    ", \"severity\": \"" + SeverityName(finding.Severity) + "\", \"message\": " +
                    JsonString(finding.Message) + "}";
            separator = ", ";
        }
        json += "], \"more\": " + std::to_string(result.Dropped);
    }
    return json + ", \"errors\": " + std::to_string(result.Errors) + ", \"warnings\": " +
           std::to_string(result.Warnings) + ", \"notes\": " + std::to_string(result.Notes) + "}";
}

}  // namespace orvexcheck
