#include "Checker.h"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace orvexcheck {

using orvexreader::TDiagnostics;
using orvexreader::TDocument;
using orvexreader::TItem;
using orvexreader::TItemKind;

namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool ParseInteger(std::string_view text, long long& value) {
    size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (i == text.size() || text.size() - i > 18) return false;
    long long result = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        result = result * 10 + (text[i] - '0');
    }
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
    if (name.size() <= Limit) return copy;
    unsigned check = static_cast<unsigned>(name.size() % 256);
    for (unsigned char c : name) check = (((check << 1) | (check >> 7)) & 0xFFu) ^ c;
    static const char digits[] = "0123456789ABCDEF";
    return copy.substr(0, Limit - 2) + digits[check >> 4] + digits[check & 15];
}

struct TNames {
    const char* What;  // for messages: "pad style"
    std::unordered_map<std::string_view, const TItem*, orvexreader::TNameHash, orvexreader::TNameEqual> Defined;
    size_t Count = 0;
};

enum class TTarget { Name, LayerNumber, NetClass };

struct TReference {
    std::string_view Keyword;
    TTarget Target;
    TNames* Names;
};

class TChecker {
public:
    TChecker(const TDocument& document, TDiagnostics& diagnostics) : Doc(document), Diagnostics(diagnostics) {}

    void Run(TResult& result) {
        CheckTopLevel();
        result.PcbDesign = Sections[Netlist] || Sections[Design];
        CollectDefinitions();
        CheckReferences();
        CheckComponentDefinitions();
        result.Counts = {PadStyles.Count, ViaStyles.Count, TextStyles.Count, Patterns.Count, CompDefs.Count,
                         CompInsts.Count, Nets.Count,      NetClasses.Count, LayerCount};
    }

private:
    enum { Header, Library, Netlist, Design, SectionCount };

    void Error(const TItem& item, std::string message) {
        Diagnostics.Error(item.Line, Doc.Column(item), std::move(message));
    }
    void Warning(const TItem& item, std::string message) {
        Diagnostics.Warning(item.Line, Doc.Column(item), std::move(message));
    }
    void Note(const TItem& item, std::string message) {
        Diagnostics.Note(item.Line, Doc.Column(item), std::move(message));
    }
    std::string Record(std::string_view keyword) { return "\"(" + std::string(keyword) + "\""; }

    // The sections by their first record; then their order, what is missing
    // and whether each has its fixed name.
    void CheckTopLevel() {
        static constexpr std::array<std::string_view, SectionCount> Keywords = {"asciiHeader", "library", "netlist",
                                                                                 "pcbDesign"};
        static constexpr std::array<std::string_view, SectionCount> Names = {"", "Library_1", "Netlist_1",
                                                                              "PcbDesign_1"};
        std::vector<size_t> order;
        for (const TItem& item : Doc.TopLevel()) {
            const std::string_view keyword = Doc.Text(item);
            size_t k = 0;
            while (k < SectionCount && Keywords[k] != keyword) ++k;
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
        if (Sections[Netlist] && !Sections[Design])
            Error(*Sections[Netlist],
                  "the netlist of a PCB design is followed by (pcbDesign \"PcbDesign_1\", which is missing");
        if (Sections[Design] && !Sections[Netlist])
            Error(*Sections[Design], "the design section of a PCB design follows (netlist \"Netlist_1\", which is missing");
    }

    void Define(TNames& names, const TItem& record) {
        ++names.Count;
        const TItem* name = Doc.FirstString(record);
        if (!name) {
            Error(record, Record(Doc.Text(record)) + " has no quoted name");
            return;
        }
        const auto [at, added] = names.Defined.emplace(Doc.Text(*name), &record);
        if (added) return;
        const std::string_view first = Doc.Text(*Doc.FirstString(*at->second));
        std::string message = std::string(names.What) + " " + Quoted(Doc.Text(*name)) +
                              " is defined twice; the first definition is on line " +
                              std::to_string(at->second->Line);
        if (first != Doc.Text(*name))
            message += ", as " + Quoted(first) + " (names are compared without regard to case)";
        Error(record, message);
    }

    void CollectDefinitions() {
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
        if (value == 0) {
            Warning(*number, layer + " has the number 0, which marks a layer outside the file's layer list");
            return;
        }
        const auto [at, added] = Layers.emplace(value, number);
        if (!added)
            Error(*number, "layer number " + std::to_string(value) + " is defined twice; the first definition is on line " +
                               std::to_string(at->second->Line));
    }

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
        const uint32_t end = library->Next != orvexreader::NoItem ? Doc.At(library->Next).Offset : UINT32_MAX;
        return item.Offset > library->Offset && item.Offset < end;
    }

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
            if (reference->Names->Defined.count(value)) continue;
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
        if (record.First == orvexreader::NoItem || !ParseInteger(Doc.Text(Doc.At(record.First)), value)) {
            Error(record, "layerNumRef needs a whole layer number");
            return;
        }
        if (Layers.count(value)) return;
        const std::string message = "layer number " + std::to_string(value) + " has no layerDef";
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
        const TItem* count = holder ? Doc.Child(*holder, keyword) : nullptr;
        long long value = 0;
        const TItem* name = Doc.FirstString(definition);
        const std::string what = "component definition " + Quoted(name ? Doc.Text(*name) : "");
        if (!count || count->First == orvexreader::NoItem || !ParseInteger(Doc.Text(Doc.At(count->First)), value)) {
            Error(holder ? *holder : definition, what + " has no whole (" + std::string(keyword));
            return;
        }
        if (value < 0 || static_cast<unsigned long long>(value) != actual)
            Error(*count, std::string(keyword) + " " + std::to_string(value) + " but " + what + " has " +
                              std::to_string(actual) + " " + counted);
    }

    void CheckComponentDefinitions() {
        if (!Sections[Library]) return;
        for (const TItem& definition : Doc.ItemsOf(*Sections[Library])) {
            if (definition.Kind != TItemKind::Record || Doc.Text(definition) != "compDef") continue;
            CheckCount(definition, Doc.Child(definition, "compHeader"), "numPins", CountRecords(definition, "compPin"),
                       "compPin records");
            const TItem* attached = Doc.Child(definition, "attachedPattern");
            if (!attached) continue;
            const TItem* map = Doc.Child(*attached, "padPinMap");
            CheckCount(definition, attached, "numPads", map ? CountRecords(*map, "padNum") : 0,
                       "entries in its padPinMap");
        }
    }

    const TDocument& Doc;
    TDiagnostics& Diagnostics;
    std::array<const TItem*, SectionCount> Sections = {};
    TNames PadStyles{"pad style", {}}, ViaStyles{"via style", {}}, TextStyles{"text style", {}},
        Patterns{"pattern definition", {}}, CompDefs{"component definition", {}},
        CompInsts{"component instance", {}}, Nets{"net", {}}, NetClasses{"net class", {}};
    std::unordered_map<long long, const TItem*> Layers;
    size_t LayerCount = 0;
    const TReference References[10] = {
        {"padStyleRef", TTarget::Name, &PadStyles}, {"viaStyleRef", TTarget::Name, &ViaStyles},
        {"textStyleRef", TTarget::Name, &TextStyles}, {"patternRef", TTarget::Name, &Patterns},
        {"compRef", TTarget::Name, &CompDefs},       {"refDesRef", TTarget::Name, &CompInsts},
        {"netNameRef", TTarget::Name, &Nets},         {"node", TTarget::Name, &CompInsts},
        {"classNameRef", TTarget::NetClass, &NetClasses}, {"layerNumRef", TTarget::LayerNumber, nullptr},
    };
};

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

TResult CheckText(std::string text) {
    TResult result;
    TDiagnostics diagnostics;
    const TDocument document = orvexreader::Parse(std::move(text), diagnostics);
    // An unbalanced tree is only a guess: its definitions and references would
    // give a flood of findings that all come from the one missing parenthesis.
    if (document.Balanced()) TChecker(document, diagnostics).Run(result);
    result.Findings = diagnostics.SortedByPlace();
    result.Errors = diagnostics.Errors();
    result.Warnings = diagnostics.Warnings();
    result.Notes = diagnostics.Notes();
    result.Dropped = diagnostics.Dropped();
    result.Balanced = document.Balanced();
    return result;
}

TResult CheckFile(const std::string& path) {
    std::string text, error;
    if (!orvexreader::LoadFile(path, text, error)) {
        TResult result;
        result.Readable = false;
        result.ReadError = error;
        return result;
    }
    return CheckText(std::move(text));
}

std::string Report(std::string_view fileName, const TResult& result) {
    const std::string name(fileName);
    if (!result.Readable) return name + ": error: cannot read the file: " + result.ReadError + "\n";
    std::string text;
    for (const orvexreader::TDiagnostic& finding : result.Findings) {
        text += name;
        if (finding.Line != 0) text += ":" + std::to_string(finding.Line);
        if (finding.Column != 0) text += ":" + std::to_string(finding.Column);
        text += finding.Severity == orvexreader::TSeverity::Error     ? ": error: "
                : finding.Severity == orvexreader::TSeverity::Warning ? ": warning: "
                                                                      : ": note: ";
        text += finding.Message + "\n";
    }
    if (result.Dropped != 0) text += name + ": note: " + Plural(result.Dropped, "more finding", "more findings") + " not shown\n";
    text += name + ": ";
    const TCounts& c = result.Counts;
    if (!result.Balanced) {
        text += "not checked further (unbalanced parentheses)";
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

}  // namespace orvexcheck
