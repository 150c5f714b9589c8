#include "SExpr.h"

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

namespace {

// Deeper than this, a file is no KiCad file (theirs nest a dozen deep); the
// limit keeps a hostile file from exhausting memory through the stack of
// open lists.
constexpr size_t MaxDepth = 100;

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Node Document() {
        SkipSpace();
        if (at_ >= text_.size()) Fail("the file is empty");
        if (text_[at_] != '(') Fail("expected \"(\" at the start of the file");
        Node root = ListFrom();
        SkipSpace();
        if (at_ < text_.size()) Fail("text after the end of the outermost list");
        return root;
    }

private:
    std::string_view text_;
    size_t at_ = 0;
    int line_ = 1;
    size_t lineStart_ = 0;

    int Column() const { return static_cast<int>(at_ - lineStart_) + 1; }
    [[noreturn]] void Fail(const std::string& what) const { throw InputError(line_, Column(), what); }

    void Step() {
        if (text_[at_] == '\n') {
            ++line_;
            lineStart_ = at_ + 1;
        }
        ++at_;
    }

    void SkipSpace() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\0') Fail("a NUL byte");
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            Step();
        }
    }

    // The list that opens at at_, read without recursion.
    Node ListFrom() {
        std::vector<Node> open;
        for (;;) {
            SkipSpace();
            if (at_ >= text_.size())
                Fail(open.empty() ? "unexpected end of the file" : "unexpected end of the file: " +
                                                                       std::to_string(open.size()) +
                                                                       " list(s) not closed, the innermost \"(" +
                                                                       open.back().text + "\" opened at " +
                                                                       std::to_string(open.back().line) + ":" +
                                                                       std::to_string(open.back().column));
            const char c = text_[at_];
            if (c == '(') {
                if (open.size() >= MaxDepth) Fail("lists nested deeper than " + std::to_string(MaxDepth));
                Node list;
                list.line = line_;
                list.column = Column();
                Step();
                open.push_back(std::move(list));
                continue;
            }
            if (c == ')') {
                if (open.empty()) Fail("unbalanced \")\"");
                Step();
                Node done = std::move(open.back());
                open.pop_back();
                if (open.empty()) return done;
                open.back().children.push_back(std::move(done));
                continue;
            }
            if (open.empty()) Fail("expected \"(\"");
            Node element = c == '"' ? QuotedString() : Word();
            Node& list = open.back();
            if (list.children.empty() && element.type == Node::Atom) list.text = element.text;
            list.children.push_back(std::move(element));
        }
    }

    Node QuotedString() {
        Node s;
        s.type = Node::String;
        s.line = line_;
        s.column = Column();
        Step();
        for (;;) {
            if (at_ >= text_.size()) throw InputError(s.line, s.column, "unterminated string");
            const char c = text_[at_];
            if (c == '\0') Fail("a NUL byte");
            if (c == '"') {
                Step();
                return s;
            }
            if (c == '\\' && at_ + 1 < text_.size()) {
                Step();
                const char e = text_[at_];
                s.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                Step();
                continue;
            }
            s.text += c;
            Step();
        }
    }

    Node Word() {
        Node w;
        w.type = Node::Atom;
        w.line = line_;
        w.column = Column();
        const size_t start = at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '(' || c == ')' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"') break;
            if (c == '\0') Fail("a NUL byte");
            ++at_;
        }
        w.text.assign(text_.substr(start, at_ - start));
        return w;
    }
};

}  // namespace

Node Parse(std::string_view text) { return Parser(text).Document(); }

}  // namespace kicad
