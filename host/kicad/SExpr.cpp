#include "SExpr.h"

#include <array>
#include <bit>
#include <cstring>
#include <fstream>
// Blocks of sixteen bytes where SSE2 is at hand, unless the build asks for
// the scans a byte at a time.
#if defined(__SSE2__) && !defined(ORVEX_BYTE_SCANS)
#define KICAD_BLOCK_SCANS 1
#include <emmintrin.h>
#endif

#include "common/Utf8.h"

namespace kicad {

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

namespace {

// Texts of the file against a word, which is short: compared in place.
bool Same(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != word[i]) return false;
    return true;
}

}  // namespace

const Node* Node::Find(std::string_view head) const {
    for (const Node& c : Children())
        if (c.IsList() && Same(c.Head(), head)) return &c;
    return nullptr;
}

bool Node::HasWord(std::string_view word) const {
    for (const Node& c : Children())
        if (c.type() == Atom && Same(c.Text(), word)) return true;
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

// Scans of the text sixteen bytes at a time where SSE2 is at hand. The
// text is followed by sixteen NUL bytes, so a block may be read wherever a
// scan is, and a NUL byte stops every scan.
#if defined(KICAD_BLOCK_SCANS)
__m128i Block(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
__m128i Bytes(__m128i block, char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); }
unsigned Mask(__m128i bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }
#endif

// Past the blanks of an indent.
const char* SkipBlanks(const char* p) {
#if defined(KICAD_BLOCK_SCANS)
    for (;; p += 16)
        if (const unsigned other = ~Mask(Bytes(Block(p), ' ')) & 0xFFFFu; other != 0)
            return p + std::countr_zero(other);
#else
    while (*p == ' ') ++p;
    return p;
#endif
}

// To the first byte that ends the plain part of a string: a quote, a
// backslash, a line end or a NUL byte.
const char* SkipStringBytes(const char* p) {
#if defined(KICAD_BLOCK_SCANS)
    for (;; p += 16) {
        const __m128i b = Block(p);
        const unsigned stops =
            Mask(_mm_or_si128(_mm_or_si128(Bytes(b, '"'), Bytes(b, '\\')), _mm_or_si128(Bytes(b, '\n'), Bytes(b, '\0'))));
        if (stops != 0) return p + std::countr_zero(stops);
    }
#else
    while (*p != '"' && *p != '\\' && *p != '\n' && *p != '\0') ++p;
    return p;
#endif
}

// Lines beyond this do not fit beside a node's type.
constexpr uint64_t MaxLine = UINT32_MAX >> 3;

}  // namespace

char* Tree::Allocate(uint64_t size) {
    // A node holds the length of its text in 32 bits.
    if (size >= UINT32_MAX - Before - After) throw InputError(1, 1, "the file is too large");
    text_ = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(Before + size + After));
    size_ = static_cast<size_t>(size);
    text_[0] = '\n';
    std::memset(text_.get() + Before + size, 0, After);
    return text_.get() + Before;
}

class Parser {
public:
    Parser(Tree& tree, std::span<const std::string_view> unread) : tree_(tree), unread_(unread) {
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
    // A list that is still open: its node, none for a list inside one whose
    // elements are not kept, then where it opens.
    struct OpenList {
        uint32_t node;
        uint32_t line;
        const char* open;
    };
    static constexpr uint32_t NoNode = UINT32_MAX;

    Tree& tree_;
    std::span<const std::string_view> unread_;
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    const char* at_ = nullptr;
    uint32_t line_ = 1;
    const char* lineStart_ = nullptr;
    std::vector<OpenList> open_;  // the lists still open, innermost last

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
                if (c == '\n') {
                    NewLine(p);
                    p = SkipBlanks(p + 1);
                } else {
                    ++p;
                }
                c = *p;
            }
            if (c == '(') {
                if (open_.size() >= MaxDepth) {
                    at_ = p;
                    Fail("lists nested deeper than " + std::to_string(MaxDepth));
                }
                open_.push_back({static_cast<uint32_t>(nodes.size()), line_, p});
                Add(Node::List).open_ = p++;
            } else if (c == ')') {
                const uint32_t at = open_.back().node;
                open_.pop_back();
                nodes[at].size_ = static_cast<uint32_t>(nodes.size() - at - 1);
                ++p;
                if (open_.empty()) {
                    at_ = p;
                    return;
                }
            } else if (c == '"') {
                at_ = p;
                QuotedString(true);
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
                if (open_.back().node + 2 == nodes.size() && IsUnread(word.Text())) SkipElements(p);
            }
        }
    }

    bool IsUnread(std::string_view head) const {
        for (const std::string_view u : unread_)
            if (head == u) return true;
        return false;
    }

    // The elements of a list after its head, up to its closing parenthesis,
    // checked as the rest of the text is but not kept. Lists inside it are
    // only counted.
    void SkipElements(const char*& p) {
        const char* const from = p;
        const uint32_t fromLine = line_;
        size_t inner = 0;
        const auto open = [&](const char* at) {
            if (open_.size() + inner >= MaxDepth) {
                at_ = at;
                Fail("lists nested deeper than " + std::to_string(MaxDepth));
            }
            ++inner;
        };
        for (;;) {
#if defined(KICAD_BLOCK_SCANS)
            // Most blocks of sixteen bytes hold parentheses and line ends
            // among numbers and blanks: those are taken in a turn each.
            for (;;) {
                const __m128i b = Block(p);
                const unsigned parentheses = Mask(_mm_or_si128(Bytes(b, '('), Bytes(b, ')')));
                const unsigned lineEnds = Mask(Bytes(b, '\n'));
                const unsigned others = Mask(_mm_or_si128(Bytes(b, '"'), Bytes(b, '\0'))) | Mask(b);
                unsigned turns = parentheses | lineEnds;
                // Up to the first byte that needs a closer look.
                if (others != 0) turns &= (1u << std::countr_zero(others)) - 1;
                for (; turns != 0; turns &= turns - 1) {
                    const char* at = p + std::countr_zero(turns);
                    if (*at == '\n') {
                        NewLine(at);
                    } else if (*at == '(') {
                        open(at);
                    } else {
                        if (inner == 0) {
                            p = at;
                            return;
                        }
                        --inner;
                    }
                }
                if (others != 0) {
                    p += std::countr_zero(others);
                    break;
                }
                p += 16;
            }
#endif
            switch (ClassOf(*p)) {
            case Space:
            case Plain: ++p; break;
            case LineEnd:
                NewLine(p);
                ++p;
                break;
            case Open: open(p++); break;
            case Close:
                if (inner == 0) return;
                --inner;
                ++p;
                break;
            case Quote:
                at_ = p;
                QuotedString(false);
                p = at_;
                break;
            case Nul:
                at_ = p;
                if (p != end_) Fail("a NUL byte");
                Reopen(from, fromLine, p);
                Unfinished();
            case High: {
                // A word with bytes beyond ASCII is checked whole, from its start.
                while (ClassOf(p[-1]) == Plain || ClassOf(p[-1]) == High) --p;
                const char* start = p;
                if (!SkipWord(p) && !common::IsWellFormedUtf8(std::string_view(start, static_cast<size_t>(p - start))))
                    throw InputError(static_cast<int>(line_), static_cast<int>(start - lineStart_) + 1,
                                     "a word that is not UTF-8 text");
                break;
            }
            }
        }
    }

    // The lists still open among text from `from` (on line `line`) to
    // `to`, whose strings are whole: for the message of a file that ends
    // within them.
    void Reopen(const char* from, uint32_t line, const char* to) {
        for (const char* p = from; p != to; ++p) {
            if (*p == '\n') ++line;
            else if (*p == '(') open_.push_back({NoNode, line, p});
            else if (*p == ')') open_.pop_back();
            else if (*p == '"')
                for (++p; *p != '"'; ++p) {
                    if (*p == '\\') ++p;
                    if (*p == '\n') ++line;
                }
        }
    }

    [[noreturn]] void Unfinished() const {
        // The innermost list is not closed. Its head word is its first
        // element when that is a word.
        const OpenList& inner = open_.back();
        std::string_view head;
        if (inner.node != NoNode) {
            const uint32_t at = inner.node;
            if (at + 1 < tree_.nodes_.size() && tree_.nodes_[at + 1].type() == Node::Atom)
                head = tree_.nodes_[at + 1].Text();
        } else {
            const char* word = inner.open + 1;
            while (ClassOf(*word) <= LineEnd) ++word;
            const char* end = word;
            while (ClassOf(*end) == Plain || ClassOf(*end) == High) ++end;
            head = std::string_view(word, static_cast<size_t>(end - word));
        }
        const char* lineStart = inner.open;
        while (lineStart[-1] != '\n') --lineStart;
        Fail("unexpected end of the file: " + std::to_string(open_.size()) + " list(s) not closed, the innermost \"(" +
             std::string(head) + "\" opened at " + std::to_string(inner.line) + ":" +
             std::to_string(inner.open - lineStart + 1));
    }

    // A string; its node when `keep`.
    void QuotedString(bool keep) {
        const uint32_t line = line_;
        const int column = Column();
        const char* quote = at_++;
        const char* start = at_;
        Node::Escaped* escaped = nullptr;
        for (;; ++at_) {
            if (!escaped) at_ = SkipStringBytes(at_);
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
        if (!keep) return;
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
#if defined(KICAD_BLOCK_SCANS)
        for (;;) {
            const __m128i b = Block(p);
            const __m128i ends = _mm_or_si128(
                _mm_or_si128(_mm_or_si128(Bytes(b, ' '), Bytes(b, '\n')), _mm_or_si128(Bytes(b, '('), Bytes(b, ')'))),
                _mm_or_si128(_mm_or_si128(Bytes(b, '"'), Bytes(b, '\t')), _mm_or_si128(Bytes(b, '\r'), Bytes(b, '\0'))));
            const unsigned high = Mask(b);
            if (const unsigned mask = Mask(ends); mask != 0) {
                const unsigned length = static_cast<unsigned>(std::countr_zero(mask));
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

std::unique_ptr<Tree> Parse(std::string_view text, std::span<const std::string_view> unread) {
    auto tree = std::make_unique<Tree>();
    std::memcpy(tree->Allocate(text.size()), text.data(), text.size());
    Parser(*tree, unread).Document();
    return tree;
}

std::unique_ptr<Tree> ParseFile(const std::string& path, std::span<const std::string_view> unread) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw FileError("cannot be read");
    const std::streamoff size = in.tellg();
    if (size < 0) throw FileError("cannot be read");
    auto tree = std::make_unique<Tree>();
    char* text = tree->Allocate(static_cast<uint64_t>(size));
    in.seekg(0);
    if (!in.read(text, static_cast<std::streamsize>(size))) throw FileError("cannot be read");
    Parser(*tree, unread).Document();
    return tree;
}

}  // namespace kicad
