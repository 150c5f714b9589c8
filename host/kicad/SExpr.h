// The s-expressions of KiCad's board and footprint files: lists of atoms
// (bare words and numbers) and quoted strings, each with its place in the
// file for messages. A parsed file is held flat and in the order of the
// text: a list's node is followed by its elements, each list among them by
// its own, so that parsing writes every node once, front to back, and a
// large board takes a few allocations of 16 bytes a node, not one per atom.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kicad {

// A fault of the input at a place: the message is "LINE:COLUMN: what".
struct InputError : std::runtime_error {
    InputError(int line, int column, const std::string& what)
        : std::runtime_error(what), Line(line), Column(column) {}
    int Line;
    int Column;
};

class Node;

// A list's elements, the head word included: the nodes after the list, each
// list among them skipped with its own elements.
class Elements {
public:
    class Iterator {
    public:
        explicit Iterator(const Node* at) : at_(at) {}
        const Node& operator*() const { return *at_; }
        const Node* operator->() const { return at_; }
        Iterator& operator++();
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const Node* at_;
    };

    Elements(const Node* first, const Node* end) : first_(first), end_(end) {}
    Iterator begin() const { return Iterator(first_); }
    Iterator end() const { return Iterator(end_); }
    size_t size() const;
    // Element `i`, which must be there.
    const Node& operator[](size_t i) const;

private:
    const Node* first_;
    const Node* end_;
};

class Node {
public:
    enum Type : uint8_t { List, Atom, String };

    Type type() const { return static_cast<Type>(lineType_ & TypeMask); }
    bool IsList() const { return type() == List; }
    int Line() const { return static_cast<int>(lineType_ >> LineShift); }
    // An atom's or string's text; a list's head word.
    std::string_view Text() const {
        if (type() == List) return Head();
        if (lineType_ & EscapedFlag) return escaped_->text;
        return {text_, size_};
    }
    // The list's head word ("pad" in "(pad ...)"), empty for none.
    std::string_view Head() const {
        if (type() != List || size_ == 0 || this[1].type() != Atom) return {};
        return {this[1].text_, this[1].size_};
    }
    // A list's elements; none for an atom or string.
    Elements Children() const {
        return IsList() ? Elements(this + 1, this + 1 + size_) : Elements(this + 1, this + 1);
    }
    // The node after this one and its elements.
    const Node* Next() const { return this + 1 + (IsList() ? size_ : 0); }
    // The first child list with this head, or null.
    const Node* Find(std::string_view head) const;
    // Whether a bare word is among the elements ("hide" in "(fp_text ... hide)").
    bool HasWord(std::string_view word) const;

    [[noreturn]] void Fail(const std::string& what) const;

    // A string with escapes, unescaped, and where it starts in the file.
    struct Escaped {
        const char* quote;
        std::string text;
    };

private:
    friend class Parser;
    static constexpr uint32_t TypeMask = 3;
    static constexpr uint32_t EscapedFlag = 4;
    static constexpr uint32_t LineShift = 3;

    union {
        const char* text_;        // an atom's or string's text in the file
        const Escaped* escaped_;  // a string with escapes
        const char* open_;        // a list's "(" in the file
    };
    uint32_t size_ = 0;      // the text's length; for a list, the nodes after it that are its own
    uint32_t lineType_ = 0;  // the line, whether escaped, the type

    // Where the node starts in the file.
    const char* Start() const;
};

inline Elements::Iterator& Elements::Iterator::operator++() {
    at_ = at_->Next();
    return *this;
}

// A parsed file: its root list and what the nodes' texts lie in.
class Tree {
public:
    const Node& Root() const { return nodes_.front(); }

private:
    friend class Parser;
    friend std::unique_ptr<Tree> ParseFile(const std::string& path, std::span<const std::string_view> unread);
    friend std::unique_ptr<Tree> Parse(std::string_view text, std::span<const std::string_view> unread);

    // The text: a line end, which ends every search back for the start of a
    // node's line, the file's bytes, then NUL bytes that a scan may read a
    // block at a time.
    static constexpr size_t Before = 1, After = 16;
    std::unique_ptr<char[]> text_;
    size_t size_ = 0;  // of the file's bytes
    std::deque<Node::Escaped> escaped_;
    std::vector<Node> nodes_;  // in the order of the text; the root first

    char* Allocate(uint64_t size);
};

// A file that cannot be read: the message is the reason.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The whole text as one list; throws InputError for a malformed text (an
// unbalanced parenthesis, an unterminated string, a NUL byte, text after the
// first list, nesting beyond what any KiCad file needs). A list whose head
// is among `unread` keeps its head alone: its other elements are checked as
// the rest of the text is, but not kept.
std::unique_ptr<Tree> Parse(std::string_view text, std::span<const std::string_view> unread = {});

// The same of the file at `path`, read straight into the tree; throws
// FileError when it cannot be read.
std::unique_ptr<Tree> ParseFile(const std::string& path, std::span<const std::string_view> unread = {});

}  // namespace kicad
