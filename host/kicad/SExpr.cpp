#include "SExpr.h"

#include <array>
#include <cstring>
#include <fstream>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/Utf8.h"

namespace kicad {

Elements::Iterator& Elements::Iterator::operator++() {
    at_ += at_->IsList() ? 1 + at_->size_ : 1;
    return *this;
}

size_t Elements::size() const {
    size_t n = 0;
    for (Iterator i = begin(); i != end(); ++i) ++n;
    return n;
}

const Node& Elements::operator[](size_t i) const {
    Iterator at = begin();
    while (i-- > 0) ++at;
    return *at;
}

std::string_view Node::Text() const {
    switch (type()) {
    case List: return Head();
    case String:
        if (lineType_ & EscapedFlag) return escaped_->text;
        [[fallthrough]];
    default: return {text_, size_};
    }
}

std::string_view Node::Head() const {
    if (!IsList() || size_ == 0 || this[1].type() != Atom) return {};
    return this[1].Text();
}

const Node* Node::Find(std::string_view head) const {
    for (const Node& c : Children())
        if (c.IsList() && c.Head() == head) return &c;
    return nullptr;
}

bool Node::HasWord(std::string_view word) const {
    for (const Node& c : Children())
        if (c.type() == Atom && c.Text() == word) return true;
    return false;
}

const char* Node::Start() const {
    switch (type()) {
    case List: return open_;
    case String: return lineType_ & EscapedFlag ? escaped_->quote : text_ - 1;
    default: return text_;
    }
}

void Node::Fail(const std::string& what) const {
    // The file's text follows a line end: the search back ends there at the latest.
    const char* start = Start();
    const char* lineStart = start;
    while (lineStart[-1] != '\n') --lineStart;
    throw InputError(Line(), static_cast<int>(start - lineStart) + 1, what);
}

// Deeper than this, a file is no KiCad file (theirs nest a dozen deep); the
// limit keeps a hostile file from exhausting memory through the stack of
// open lists.
constexpr size_t MaxDepth = 100;

namespace {

// What a byte is to the tokenizer, looked up in one step per byte.
// The blanks come first: one comparison finds them.
enum ByteClass : uint8_t { Space, LineEnd, Plain, Open, Close, Quote, Nul, High };

constexpr std::array<ByteClass, 256> ByteClasses = [] {
    std::array<ByteClass, 256> classes{};
    classes.fill(Plain);
    for (const char c : {' ', '\t', '\r'}) classes[static_cast<unsigned char>(c)] = Space;
    classes['\n'] = LineEnd;
    classes['('] = Open;
    classes[')'] = Close;
    classes['"'] = Quote;
    classes[0] = Nul;
    for (size_t c = 0x80; c < 256; ++c) classes[c] = High;
    return classes;
}();

ByteClass ClassOf(char c) { return ByteClasses[static_cast<unsigned char>(c)]; }

// Lines beyond this do not fit beside a node's type.
constexpr uint64_t MaxLine = UINT32_MAX >> 3;

}  // namespace

char* Tree::Allocate(size_t size) {
    if (size >= UINT32_MAX) throw InputError(1, 1, "the file is too large");
    text_ = std::make_unique_for_overwrite<char[]>(Before + size + After);
    size_ = size;
    text_[0] = '\n';
    std::memset(text_.get() + Before + size, 0, After);
    return text_.get() + Before;
}

class Parser {
public:
    explicit Parser(Tree& tree) : tree_(tree) {
        begin_ = tree_.text_.get() + Tree::Before;
        end_ = begin_ + tree_.size_;
        at_ = lineStart_ = begin_;
        // A node takes a few bytes of the text with the space after it: a
        // board takes about one node every eight bytes. Pages of the reserve
        // that are not written are not taken either.
        tree_.nodes_.reserve(tree_.size_ / 6 + 1);
    }

    void Document() {
        SkipSpace();
        if (at_ == end_) Fail("the file is empty");
        if (*at_ != '(') Fail("expected \"(\" at the start of the file");
        Lists();
        SkipSpace();
        if (at_ != end_) Fail("text after the end of the outermost list");
    }

private:
    Tree& tree_;
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    const char* at_ = nullptr;
    uint32_t line_ = 1;
    const char* lineStart_ = nullptr;
    std::vector<uint32_t> open_;  // the lists still open, innermost last

    int Column() const { return static_cast<int>(at_ - lineStart_) + 1; }
    [[noreturn]] void Fail(const std::string& what) const { throw InputError(static_cast<int>(line_), Column(), what); }

    void NewLine(const char* at) {
        if (++line_ > MaxLine) Fail("the file has too many lines");
        lineStart_ = at + 1;
    }

    Node& Add(Node::Type type) {
        Node& n = tree_.nodes_.emplace_back();
        n.lineType_ = line_ << Node::LineShift | type;
        return n;
    }

    // The text is followed by NUL bytes, which stop every scan: a scan
    // looks for the end only where it stops.
    void SkipSpace() {
        for (;; ++at_) {
            switch (ClassOf(*at_)) {
            case Space: continue;
            case LineEnd: NewLine(at_); continue;
            case Nul:
                if (at_ != end_) Fail("a NUL byte");
                return;
            default: return;
            }
        }
    }

    // The tokens up to the end of the outermost list. The place in the text
    // is kept in a local while the nodes are written, as a node's text
    // pointer could otherwise be taken to alias it.
    void Lists() {
        std::vector<Node>& nodes = tree_.nodes_;
        const char* p = at_;
        for (;;) {
            // Between tokens: mostly one blank, or a line end and an indent.
            char c = *p;
            while (ClassOf(c) <= LineEnd) {
                if (c == '\n') NewLine(p);
                c = *++p;
            }
            if (c == '(') {
                if (open_.size() >= MaxDepth) {
                    at_ = p;
                    Fail("lists nested deeper than " + std::to_string(MaxDepth));
                }
                open_.push_back(static_cast<uint32_t>(nodes.size()));
                Add(Node::List).open_ = p++;
            } else if (c == ')') {
                const uint32_t at = open_.back();
                open_.pop_back();
                nodes[at].size_ = static_cast<uint32_t>(nodes.size() - at - 1);
                ++p;
                if (open_.empty()) {
                    at_ = p;
                    return;
                }
            } else if (c == '"') {
                at_ = p;
                QuotedString();
                p = at_;
            } else if (c == '\0') {
                at_ = p;
                if (p != end_) Fail("a NUL byte");
                Unfinished();
            } else {
                const char* start = p;
                if (!SkipWord(p) && !common::IsWellFormedUtf8(std::string_view(start, static_cast<size_t>(p - start))))
                    throw InputError(static_cast<int>(line_), static_cast<int>(start - lineStart_) + 1,
                                     "a word that is not UTF-8 text");
                Node& word = Add(Node::Atom);
                word.text_ = start;
                word.size_ = static_cast<uint32_t>(p - start);
            }
        }
    }

    [[noreturn]] void Unfinished() const {
        // The innermost list is not closed: its head word is the node after it.
        const size_t at = open_.back();
        const Node& inner = tree_.nodes_[at];
        const bool headed = at + 1 < tree_.nodes_.size() && tree_.nodes_[at + 1].type() == Node::Atom;
        const char* start = inner.open_;
        const char* lineStart = start;
        while (lineStart[-1] != '\n') --lineStart;
        Fail("unexpected end of the file: " + std::to_string(open_.size()) + " list(s) not closed, the innermost \"(" +
             std::string(headed ? tree_.nodes_[at + 1].Text() : std::string_view()) + "\" opened at " + std::to_string(inner.Line()) + ":" +
             std::to_string(start - lineStart + 1));
    }

    void QuotedString() {
        const uint32_t line = line_;
        const int column = Column();
        const char* quote = at_++;
        const char* start = at_;
        Node::Escaped* escaped = nullptr;
        for (;; ++at_) {
            const char c = *at_;
            if (c == '"') break;
            if (c == '\0') {
                if (at_ == end_) throw InputError(static_cast<int>(line), column, "unterminated string");
                Fail("a NUL byte");
            }
            if (c == '\n') NewLine(at_);
            if (c == '\\' && at_ + 1 != end_) {
                if (!escaped) escaped = &tree_.escaped_.emplace_back(Node::Escaped{quote, std::string(start, at_)});
                const char e = *++at_;
                if (e == '\0') Fail("a NUL byte");
                if (e == '\n') NewLine(at_);
                escaped->text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                continue;
            }
            if (escaped) escaped->text += c;
        }
        const std::string_view text = escaped ? std::string_view(escaped->text) : std::string_view(start, at_);
        if (!common::IsWellFormedUtf8(text))
            throw InputError(static_cast<int>(line), column, "a string that is not UTF-8 text");
        ++at_;
        Node& n = tree_.nodes_.emplace_back();
        n.lineType_ = line << Node::LineShift | Node::String;
        if (escaped) {
            n.escaped_ = escaped;
            n.lineType_ |= Node::EscapedFlag;
        } else {
            n.text_ = start;
            n.size_ = static_cast<uint32_t>(text.size());
        }
    }

    // Past the bytes of a word: false when one of them is not ASCII.
    static bool SkipWord(const char*& p) {
#if defined(__SSE2__)
        // Sixteen bytes at a time: the text is followed by sixteen NUL bytes.
        for (;;) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const auto is = [&](char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
            const __m128i ends = _mm_or_si128(
                _mm_or_si128(_mm_or_si128(is(' '), is('\n')), _mm_or_si128(is('('), is(')'))),
                _mm_or_si128(_mm_or_si128(is('"'), is('\t')), _mm_or_si128(is('\r'), is('\0'))));
            const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block));
            if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(ends)); mask != 0) {
                const unsigned length = static_cast<unsigned>(__builtin_ctz(mask));
                p += length;
                return (high & ((1u << length) - 1)) == 0;
            }
            if (high != 0) break;
            p += 16;
        }
#endif
        bool ascii = true;
        for (;; ++p) {
            const ByteClass c = ClassOf(*p);
            if (c == Plain) continue;
            if (c == High) {
                ascii = false;
                continue;
            }
            return ascii;
        }
    }
};

std::unique_ptr<Tree> Parse(std::string_view text) {
    auto tree = std::make_unique<Tree>();
    std::memcpy(tree->Allocate(text.size()), text.data(), text.size());
    Parser(*tree).Document();
    return tree;
}

std::unique_ptr<Tree> ParseFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw FileError("cannot be read");
    const std::streamoff size = in.tellg();
    if (size < 0) throw FileError("cannot be read");
    auto tree = std::make_unique<Tree>();
    char* text = tree->Allocate(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(text, static_cast<std::streamsize>(size))) throw FileError("cannot be read");
    Parser(*tree).Document();
    return tree;
}

}  // namespace kicad
