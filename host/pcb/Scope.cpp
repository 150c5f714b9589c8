/*
 * Parses rule scope expressions into ScopeExpr trees, evaluates them against board objects, and
 * picks the dominant rule of a kind for one object or for a pair. The Parser descends recursively:
 * Expression handles Or, Term handles And, Factor handles Not and parentheses, and Test handles
 * the leaf tests, so And binds tighter than Or. A RuleIndex is cached on each Document and rebuilt
 * by IndexOf whenever rulesVersion has changed. Class look-ups, membership tests and single-object
 * rule look-ups go through the index, while pair look-ups scan every rule of the kind. A lower
 * priority number wins.
 */
#include "Scope.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "Shown.h"

namespace hostpcb {

// What the rule look-ups of one document need, built from its rules and
// classes on the first look-up after a change, so that a look-up costs the
// rules that may apply rather than every rule of the board. A rule whose
// first scope is a single InNet or InNetClass test is found by that name;
// every other rule is tried in dominance order.
struct RuleIndex {
    uint64_t version = 0;
    struct Candidate {
        const Object* rule = nullptr;
        int32_t priority = 0;
        size_t order = 0;  // host order
        // Lower priority dominates and a tie goes to the earlier host order, so priority 1 at
        // order 5 beats priority 2 at order 0. Any candidate beats an empty one.
        bool Beats(const Candidate& other) const {
            return !other.rule || priority < other.priority || (priority == other.priority && order < other.order);
        }
    };
    // Per rule kind, in dominance order.
    std::array<std::vector<Candidate>, 256> general;
    // The dominant rule of a kind whose first scope tests one net, or one net
    // class; keyed by the kind's byte followed by the name.
    std::unordered_map<std::string, Candidate> byNet, byNetClass;
    // The class a name test finds: the first of the name and member kind in
    // host order; keyed by the member kind's byte followed by the name.
    std::unordered_map<std::string, const Object*> classes;
    // Each class's member names, for ClassHolds.
    std::unordered_map<const Object*, std::unordered_set<std::string>> members;
    // The net classes that hold a net, by net name; and those that hold every net.
    std::unordered_map<std::string, std::vector<std::string>> netClassesOf;
    std::vector<std::string> everyNetClasses;
};

namespace {

// Keywords and test names match in any case; names inside quotes do not pass through here.
bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

struct KindTest {
    const char* word;
    ScopeExpr::Op op;
    uint8_t kind;
};
// The three pad words share KindPad; ScopeSelects tells IsThruPin and IsSMTPin apart by the pad's
// hole size.
constexpr KindTest KindTests[] = {
    {"IsPad", ScopeExpr::IsKind, KindPad},
    {"IsThruPin", ScopeExpr::IsThruPin, KindPad},
    {"IsSMTPin", ScopeExpr::IsSmtPin, KindPad},
    {"IsVia", ScopeExpr::IsKind, KindVia},
    {"IsTrack", ScopeExpr::IsKind, KindTrack},
    {"IsArc", ScopeExpr::IsKind, KindArc},
    {"IsFill", ScopeExpr::IsKind, KindFill},
    {"IsText", ScopeExpr::IsKind, KindText},
    {"IsPolygon", ScopeExpr::IsKind, KindPolygon},
    {"IsRegion", ScopeExpr::IsKind, KindRegion},
    {"IsComponent", ScopeExpr::IsKind, KindComponent},
    {"IsComponentBody", ScopeExpr::IsKind, KindComponentBody},
    {"IsNet", ScopeExpr::IsKind, KindNet},
    {"IsDimension", ScopeExpr::IsKind, KindDimension},
    {"IsCoordinate", ScopeExpr::IsKind, KindCoordinate},
    {"IsSplitPlane", ScopeExpr::IsKind, KindSplitPlane},
};

struct Query {
    const char* word;
    ScopeExpr::Op op;
};
// Each of these takes one quoted name in parentheses, for example InNet('GND').
constexpr Query Queries[] = {
    {"InNet", ScopeExpr::InNet},
    {"InNetClass", ScopeExpr::InNetClass},
    {"InComponent", ScopeExpr::InComponent},
    {"InComponentClass", ScopeExpr::InComponentClass},
    {"OnLayer", ScopeExpr::OnLayer},
};

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Leftover text after a full expression is an error: "IsPad IsVia" parses IsPad, finds no Or,
    // and fails with an unexpected-character error at character 7. A recorded error always wins
    // over a tree.
    ScopeParse Run() {
        ScopeParse result;
        auto expr = Expression();
        SkipSpace();
        if (expr && pos_ < text_.size()) Fail("unexpected " + Quoted(FirstCharacter(text_.substr(pos_))));
        if (!error_.empty()) {
            result.error = error_;
            return result;
        }
        result.expr = std::move(expr);
        return result;
    }

private:
    using Ptr = std::shared_ptr<const ScopeExpr>;
    std::string_view text_;
    size_t pos_ = 0;
    std::string error_;

    // Only the first error is kept; its position is pos_ made 1-based.
    void Fail(const std::string& what) {
        if (error_.empty()) error_ = what + " at character " + std::to_string(pos_ + 1);
    }

    void SkipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    // Skips spaces but not the word itself. A word is letters, digits and underscores, so it is
    // empty at punctuation or at the end.
    std::string_view PeekWord() {
        SkipSpace();
        size_t end = pos_;
        while (end < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_'))
            ++end;
        return text_.substr(pos_, end - pos_);
    }

    // Compares the whole word, so "Order" is not taken as Or.
    bool TakeKeyword(std::string_view keyword) {
        std::string_view w = PeekWord();
        if (!EqualNoCase(w, keyword)) return false;
        pos_ += w.size();
        return true;
    }

    bool TakeChar(char c) {
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    static Ptr Combine(ScopeExpr::Op op, Ptr left, Ptr right) {
        auto e = std::make_shared<ScopeExpr>();
        e->op = op;
        e->left = std::move(left);
        e->right = std::move(right);
        return e;
    }

    // Or binds loosest and groups to the left: A Or B Or C becomes Or(Or(A, B), C).
    Ptr Expression() {
        Ptr left = Term();
        while (left && TakeKeyword("Or")) {
            Ptr right = Term();
            // A failed right side drops the whole tree; its error is already recorded.
            if (!right) return nullptr;
            left = Combine(ScopeExpr::Or, left, right);
        }
        return left;
    }

    Ptr Term() {
        Ptr left = Factor();
        while (left && TakeKeyword("And")) {
            Ptr right = Factor();
            if (!right) return nullptr;
            left = Combine(ScopeExpr::And, left, right);
        }
        return left;
    }

    // Not takes one factor, so Not IsPad And IsVia becomes And(Not IsPad, IsVia).
    Ptr Factor() {
        if (TakeKeyword("Not")) {
            Ptr inner = Factor();
            return inner ? Combine(ScopeExpr::Not, inner, nullptr) : nullptr;
        }
        if (TakeChar('(')) {
            Ptr inner = Expression();
            // A null inner already carries its error, so only a parsed inner checks the closing
            // parenthesis.
            if (inner && !TakeChar(')')) {
                Fail("missing \")\"");
                return nullptr;
            }
            return inner;
        }
        return Test();
    }

    // A word is consumed only once it matches, so an unknown test is reported at its first
    // character.
    Ptr Test() {
        std::string_view word = PeekWord();
        if (word.empty()) {
            Fail(pos_ < text_.size() ? "unexpected " + Quoted(FirstCharacter(text_.substr(pos_)))
                                     : std::string("missing test"));
            return nullptr;
        }
        auto e = std::make_shared<ScopeExpr>();
        if (EqualNoCase(word, "All")) {
            pos_ += word.size();
            e->op = ScopeExpr::All;
            return e;
        }
        for (const KindTest& k : KindTests) {
            if (EqualNoCase(word, k.word)) {
                pos_ += word.size();
                e->op = k.op;
                e->kind = k.kind;
                return e;
            }
        }
        for (const Query& q : Queries) {
            if (EqualNoCase(word, q.word)) {
                pos_ += word.size();
                e->op = q.op;
                if (!TakeChar('(')) {
                    Fail("missing \"(\" after " + std::string(q.word));
                    return nullptr;
                }
                SkipSpace();
                size_t nameAt = pos_;
                if (!QuotedName(e->name)) return nullptr;
                if (!TakeChar(')')) {
                    Fail("missing \")\"");
                    return nullptr;
                }
                // Layer names are resolved while parsing. On failure the position moves back to
                // the name's opening quote, so the error points at it.
                if (q.op == ScopeExpr::OnLayer) {
                    auto layer = LayerFromName(e->name);
                    if (!layer) {
                        pos_ = nameAt;
                        Fail("unknown layer " + Quoted(e->name));
                        return nullptr;
                    }
                    e->layer = *layer;
                }
                return e;
            }
        }
        Fail("unknown test " + Quoted(word));
        return nullptr;
    }

    // Either quote works and there is no escaping: the name runs to the next quote of the same
    // kind, so 'a"b' gives a"b. An empty name is accepted.
    bool QuotedName(std::string& out) {
        SkipSpace();
        if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '"')) {
            Fail("missing quoted name");
            return false;
        }
        char quote = text_[pos_++];
        size_t end = text_.find(quote, pos_);
        if (end == std::string_view::npos) {
            Fail("unterminated name");
            return false;
        }
        out = std::string(text_.substr(pos_, end - pos_));
        pos_ = end + 1;
        return true;
    }
};

// A net selects itself; any other object is matched through its net handle, and only when that
// handle finds a net.
const Object* NetOf(const Database& db, const Object& o) {
    if (o.kind == KindNet) return &o;
    const Object* net = db.Find(o.net);
    return net && net->kind == KindNet ? net : nullptr;
}

const Object* ComponentOf(const Database& db, const Object& o) {
    if (o.kind == KindComponent) return &o;
    const Object* c = db.Find(o.component);
    return c && c->kind == KindComponent ? c : nullptr;
}

// The leading byte keeps equal names under different rule or member kinds apart.
std::string Key(uint8_t code, std::string_view name) {
    std::string key(1, static_cast<char>(code));
    key += name;
    return key;
}

std::shared_ptr<const RuleIndex> BuildRuleIndex(const Document& doc) {
    auto index = std::make_shared<RuleIndex>();
    index->version = doc.rulesVersion;
    size_t order = 0;
    for (const auto& content : doc.contents) {
        for (const auto& [h, o] : content->byKind[KindClass]) {
            // emplace keeps an existing entry, so the first class of a name and member kind in
            // host order is the one found.
            index->classes.emplace(Key(o->cls()->memberKind, o->cls()->name), o);
            index->members[o].insert(o->cls()->members.begin(), o->cls()->members.end());
        }
        for (const auto& [h, o] : content->byKind[KindRule]) {
            const RuleData& r = *o->rule();
            // The candidate and its order are taken before the skip, so order also counts disabled
            // and unparsed rules and is the rule's position among all rules of the document.
            const RuleIndex::Candidate candidate{o, r.priority, order++};
            if (!r.enabled || !r.parsed1 || !r.parsed2) continue;
            std::unordered_map<std::string, RuleIndex::Candidate>* byName = nullptr;
            // Only a first scope that is itself a name test is indexed by name; InNet('A') And
            // IsVia has And at its root and goes to the general list.
            if (r.parsed1->op == ScopeExpr::InNet) byName = &index->byNet;
            if (r.parsed1->op == ScopeExpr::InNetClass) byName = &index->byNetClass;
            if (!byName) {
                index->general[r.ruleKind].push_back(candidate);
                continue;
            }
            // operator[] creates an empty candidate for a new key, which any candidate beats, so
            // each key keeps only its dominant rule.
            RuleIndex::Candidate& best = (*byName)[Key(r.ruleKind, r.parsed1->name)];
            if (candidate.Beats(best)) best = candidate;
        }
    }
    // Sorted so that a single-object look-up can stop at the first general rule that selects.
    for (auto& rules : index->general)
        std::stable_sort(rules.begin(), rules.end(),
                         [](const RuleIndex::Candidate& a, const RuleIndex::Candidate& b) { return a.Beats(b); });
    for (const auto& [key, cls] : index->classes) {
        // Only net classes (member kind 0) are indexed; one with a superClass counts as holding
        // every net, as in ClassHolds.
        if (cls->cls()->memberKind != 0) continue;
        const std::string& name = cls->cls()->name;
        if (cls->cls()->superClass != 0)
            index->everyNetClasses.push_back(name);
        else
            for (const std::string& member : index->members[cls]) index->netClassesOf[member].push_back(name);
    }
    return index;
}

const RuleIndex& IndexOf(const Document& doc) {
    // ruleIndex is replaced whenever rulesVersion has moved on, so a reference returned here must
    // not be held across a rules change.
    if (!doc.ruleIndex || doc.ruleIndex->version != doc.rulesVersion) doc.ruleIndex = BuildRuleIndex(doc);
    return *doc.ruleIndex;
}

bool ClassHolds(const Document* doc, std::string_view className, uint8_t memberKind, const std::string& member) {
    const Object* cls = FindClass(doc, className, memberKind);
    if (!cls) return false;
    // A class with a superClass holds every member.
    if (cls->cls()->superClass != 0) return true;
    const auto& members = IndexOf(*doc).members;
    auto it = members.find(cls);
    return it != members.end() && it->second.count(member) != 0;
}

bool RuleSelects(const Database& db, const Document* doc, const RuleData& rule, const Object& first,
                 const Object* second) {
    // A rule with either scope unparsed never selects. For a pair, either object may match the
    // first scope, and the other must then match the second.
    if (!rule.parsed1 || !rule.parsed2) return false;
    if (!second) return ScopeSelects(db, doc, *rule.parsed1, first);
    return (ScopeSelects(db, doc, *rule.parsed1, first) && ScopeSelects(db, doc, *rule.parsed2, *second)) ||
           (ScopeSelects(db, doc, *rule.parsed1, *second) && ScopeSelects(db, doc, *rule.parsed2, first));
}

}  // namespace

ScopeParse ParseScope(std::string_view text) { return Parser(text).Run(); }

// Walks the tree in pre-order and keeps duplicates; layer tests name no object and are not
// collected.
void CollectScopeReferences(const ScopeExpr& expr, std::vector<ScopeReference>& out) {
    switch (expr.op) {
    case ScopeExpr::InNet:
    case ScopeExpr::InNetClass:
    case ScopeExpr::InComponent:
    case ScopeExpr::InComponentClass:
        out.push_back({expr.op, expr.name});
        break;
    default:
        break;
    }
    if (expr.left) CollectScopeReferences(*expr.left, out);
    if (expr.right) CollectScopeReferences(*expr.right, out);
}

// Empty for an object without component data or without a readable name text.
std::string DesignatorOf(const Database& db, const Object& component) {
    if (!component.comp()) return "";
    const Object* t = db.Find(component.comp()->nameText);
    return t && t->text() ? t->text()->text : "";
}

const Object* FindClass(const Document* doc, std::string_view name, uint8_t memberKind) {
    if (!doc) return nullptr;
    const auto& classes = IndexOf(*doc).classes;
    // The look-up is case-sensitive, unlike the test words.
    auto it = classes.find(Key(memberKind, name));
    return it == classes.end() ? nullptr : it->second;
}

// Name tests compare exactly. With a null doc, class tests select nothing, since FindClass finds
// no class.
bool ScopeSelects(const Database& db, const Document* doc, const ScopeExpr& e, const Object& o) {
    switch (e.op) {
    case ScopeExpr::All:
        return true;
    case ScopeExpr::IsKind:
        return o.kind == e.kind;
    case ScopeExpr::IsThruPin:
        return o.kind == KindPad && o.pad()->hole > 0;
    case ScopeExpr::IsSmtPin:
        return o.kind == KindPad && o.pad()->hole == 0;
    case ScopeExpr::InNet: {
        const Object* net = NetOf(db, o);
        return net && net->netData()->name == e.name;
    }
    case ScopeExpr::InNetClass: {
        const Object* net = NetOf(db, o);
        return net && ClassHolds(doc, e.name, 0, net->netData()->name);
    }
    case ScopeExpr::InComponent: {
        const Object* c = ComponentOf(db, o);
        return c && DesignatorOf(db, *c) == e.name;
    }
    case ScopeExpr::InComponentClass: {
        const Object* c = ComponentOf(db, o);
        // Component classes have member kind 1 and list designators.
        return c && ClassHolds(doc, e.name, 1, DesignatorOf(db, *c));
    }
    case ScopeExpr::OnLayer:
        return o.layer == e.layer;
    case ScopeExpr::Not:
        return !ScopeSelects(db, doc, *e.left, o);
    case ScopeExpr::And:
        return ScopeSelects(db, doc, *e.left, o) && ScopeSelects(db, doc, *e.right, o);
    case ScopeExpr::Or:
        return ScopeSelects(db, doc, *e.left, o) || ScopeSelects(db, doc, *e.right, o);
    }
    return false;
}

namespace {

// The rule of one object: the first general rule that selects it, against
// the rules found by its net's name and by the names of its net's classes.
const Object* DominantRuleOfObject(const Database& db, const Document& doc, const Object& o, uint8_t ruleKind) {
    // The general list is in dominance order, so the first rule whose first scope selects is the
    // best of them. Only the first scope is tried for a single object.
    const RuleIndex& index = IndexOf(doc);
    RuleIndex::Candidate best;
    for (const RuleIndex::Candidate& c : index.general[ruleKind]) {
        if (ScopeSelects(db, &doc, *c.rule->rule()->parsed1, o)) {
            best = c;
            break;
        }
    }
    const Object* net = NetOf(db, o);
    // An object without a net can only be ruled by a general rule.
    if (!net) return best.rule;
    const auto consider = [&](const std::unordered_map<std::string, RuleIndex::Candidate>& byName,
                              const std::string& name) {
        // A by-name rule is taken on its key alone: its first scope is exactly that name test, so
        // a matching key means the scope selects. For a GND track, InNet('GND') at priority 1
        // beats a selecting general rule at priority 3.
        auto it = byName.find(Key(ruleKind, name));
        if (it != byName.end() && it->second.Beats(best)) best = it->second;
    };
    const std::string& netName = net->netData()->name;
    consider(index.byNet, netName);
    auto classes = index.netClassesOf.find(netName);
    if (classes != index.netClassesOf.end())
        for (const std::string& name : classes->second) consider(index.byNetClass, name);
    // Classes that hold every net are considered for every net.
    for (const std::string& name : index.everyNetClasses) consider(index.byNetClass, name);
    return best.rule;
}

}  // namespace

// Pairs bypass the index: every rule of the kind is scanned in content order and tested with
// RuleSelects.
const Object* DominantRule(const Database& db, const Object& first, const Object* second, uint8_t ruleKind) {
    const Document* doc = db.DocumentOf(first);
    if (!doc) return nullptr;
    if (!second) return DominantRuleOfObject(db, *doc, first, ruleKind);
    const Object* best = nullptr;
    for (const auto& content : doc->contents) {
        for (const auto& [h, o] : content->byKind[KindRule]) {
            const RuleData& r = *o->rule();
            if (r.ruleKind != ruleKind || !r.enabled) continue;
            // A rule needs a strictly lower priority to replace best, so among equal priorities
            // the first in content order wins. This cheap check runs before the scope tests.
            if (best && r.priority >= best->rule()->priority) continue;
            if (RuleSelects(db, doc, r, first, second)) best = o;
        }
    }
    return best;
}

}  // namespace hostpcb
