#include "SExpr.h"

#include <array>

#include "common/Utf8.h"

namespace kicad {

const Node* Node::Find(std::string_view head) const {
    for (const Node& c : children)
        if (c.type == List && c.text == head) return &c;
    return nullptr;
}

bool Node::HasWord(std::string_view word) const {
    for (const Node& c : children)
        if (c.type == Atom && c.text == word) return true;
    return false;
}

// Deeper than this, a file is no KiCad file (theirs nest a dozen deep); the
// limit keeps a hostile file from exhausting memory through the stack of
// open lists.
constexpr size_t MaxDepth = 100;

namespace {

// What a byte is to the tokenizer, looked up in one step per byte.
enum ByteClass : uint8_t { Plain, Space, Delimiter, Nul, High };

constexpr std::array<ByteClass, 256> ByteClasses = [] {
    std::array<ByteClass, 256> classes{};
    for (const char c : {' ', '\t', '\n', '\r'}) classes[static_cast<unsigned char>(c)] = Space;
    for (const char c : {'(', ')', '"'}) classes[static_cast<unsigned char>(c)] = Delimiter;
    classes[0] = Nul;
    for (size_t c = 0x80; c < 256; ++c) classes[c] = High;
    return classes;
}();

ByteClass ClassOf(char c) { return ByteClasses[static_cast<unsigned char>(c)]; }

}  // namespace

class Parser {
public:
    Parser(Tree& tree, std::string text) : tree_(tree) {
        tree_.text_ = std::move(text);
        text_ = tree_.text_;
        // Every node takes at least two characters of the text with the
        // space after it; most take three to five. Pages of the reserve
        // that are not written are not taken either.
        tree_.nodes_.reserve(text_.size() / 2 + 1);
    }

    void Document() {
        SkipSpace();
        if (at_ >= text_.size()) Fail("the file is empty");
        if (text_[at_] != '(') Fail("expected \"(\" at the start of the file");
        Lists();
        SkipSpace();
        if (at_ < text_.size()) Fail("text after the end of the outermost list");
        Finish();
    }

private:
    struct Open {
        Node node;
        size_t firstPending;
    };

    Tree& tree_;
    std::string_view text_;
    size_t at_ = 0;
    int line_ = 1;
    size_t lineStart_ = 0;
    std::vector<Node> pending_;  // the elements of the lists still open
    std::vector<Open> open_;

    int Column() const { return static_cast<int>(at_ - lineStart_) + 1; }
    [[noreturn]] void Fail(const std::string& what) const { throw InputError(line_, Column(), what); }

    void Step() {
        if (text_[at_] == '\n') {
            ++line_;
            lineStart_ = at_ + 1;
        }
        ++at_;
    }

    // The text ends in the NUL of the string that holds it, which stops
    // every scan: a scan looks for the end only where it stops.
    void SkipSpace() {
        for (;; ++at_) {
            const char c = text_.data()[at_];
            if (ClassOf(c) != Space) {
                if (c == '\0' && at_ < text_.size()) Fail("a NUL byte");
                return;
            }
            if (c == '\n') {
                ++line_;
                lineStart_ = at_ + 1;
            }
        }
    }

    void Lists() {
        for (;;) {
            SkipSpace();
            if (at_ >= text_.size()) {
                const Node& inner = open_.back().node;
                Fail("unexpected end of the file: " + std::to_string(open_.size()) +
                     " list(s) not closed, the innermost \"(" + std::string(inner.text) + "\" opened at " +
                     std::to_string(inner.line) + ":" + std::to_string(inner.column));
            }
            const char c = text_[at_];
            if (c == '(') {
                if (open_.size() >= MaxDepth) Fail("lists nested deeper than " + std::to_string(MaxDepth));
                Node list;
                list.line = line_;
                list.column = Column();
                Step();
                open_.push_back({list, pending_.size()});
                continue;
            }
            if (c == ')') {
                if (open_.empty()) Fail("unbalanced \")\"");
                Step();
                Close();
                if (open_.empty()) return;
                continue;
            }
            Node element = c == '"' ? QuotedString() : Word();
            Open& list = open_.back();
            if (pending_.size() == list.firstPending && element.type == Node::Atom) list.node.text = element.text;
            pending_.push_back(element);
        }
    }

    // The innermost list is closed: its elements move to the finished nodes.
    void Close() {
        Open list = open_.back();
        open_.pop_back();
        const size_t first = tree_.nodes_.size();
        const size_t count = pending_.size() - list.firstPending;
        tree_.nodes_.insert(tree_.nodes_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(list.firstPending),
                            pending_.end());
        pending_.resize(list.firstPending);
        if (first > UINT32_MAX) Fail("the file is too large");
        // The span points into the nodes once they no longer move.
        list.node.first = static_cast<uint32_t>(first);
        list.node.children = std::span<const Node>(static_cast<const Node*>(nullptr), count);
        if (open_.empty()) tree_.nodes_.push_back(list.node);
        else pending_.push_back(list.node);
    }

    void Finish() {
        for (Node& n : tree_.nodes_) {
            if (n.type != Node::List) continue;
            n.children = std::span<const Node>(tree_.nodes_.data() + n.first, n.children.size());
        }
    }

    Node QuotedString() {
        Node s;
        s.type = Node::String;
        s.line = line_;
        s.column = Column();
        Step();
        const size_t start = at_;
        std::string* unescaped = nullptr;
        for (;;) {
            if (at_ >= text_.size()) throw InputError(s.line, s.column, "unterminated string");
            const char c = text_[at_];
            if (c == '\0') Fail("a NUL byte");
            if (c == '"') {
                s.text = unescaped ? std::string_view(*unescaped) : text_.substr(start, at_ - start);
                if (!common::IsWellFormedUtf8(s.text)) throw InputError(s.line, s.column, "a string that is not UTF-8 text");
                Step();
                return s;
            }
            if (c == '\\' && at_ + 1 < text_.size()) {
                if (!unescaped) unescaped = &tree_.strings_.emplace_back(text_.substr(start, at_ - start));
                Step();
                const char e = text_[at_];
                *unescaped += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                Step();
                continue;
            }
            if (unescaped) *unescaped += c;
            Step();
        }
    }

    Node Word() {
        Node w;
        w.type = Node::Atom;
        w.line = line_;
        w.column = Column();
        const size_t start = at_;
        bool ascii = true;
        for (;; ++at_) {
            const ByteClass c = ClassOf(text_.data()[at_]);
            if (c == Plain) continue;
            if (c == High) {
                ascii = false;
                continue;
            }
            if (c == Nul && at_ < text_.size()) Fail("a NUL byte");
            break;
        }
        w.text = text_.substr(start, at_ - start);
        if (!ascii && !common::IsWellFormedUtf8(w.text)) throw InputError(w.line, w.column, "a word that is not UTF-8 text");
        return w;
    }
};

std::unique_ptr<Tree> Parse(std::string text) {
    auto tree = std::make_unique<Tree>();
    Parser(*tree, std::move(text)).Document();
    return tree;
}

}  // namespace kicad
