// The s-expressions of KiCad's board and footprint files: lists of atoms
// (bare words and numbers) and quoted strings, each with its place in the
// file for messages. A parsed file is held flat: every list's elements lie
// side by side in one array, and texts are views of the file's text, so that
// a large board takes a few allocations, not one per atom.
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

struct Node {
    enum Type : uint8_t { List, Atom, String };
    Type type = List;
    int line = 0;
    int column = 0;
    uint32_t first = 0;             // where a list's elements start among the tree's nodes
    std::string_view text;          // an atom's or string's text; a list's first word
    std::span<const Node> children;  // a list's elements, the first word included

    bool IsList() const { return type == List; }
    // The list's head word ("pad" in "(pad ...)"), empty for none.
    std::string_view Head() const { return type == List ? text : std::string_view(); }
    // The first child list with this head, or null.
    const Node* Find(std::string_view head) const;
    // Whether a bare word is among the elements ("hide" in "(fp_text ... hide)").
    bool HasWord(std::string_view word) const;

    [[noreturn]] void Fail(const std::string& what) const { throw InputError(line, column, what); }
};

// A parsed file: its root list and what the nodes' texts lie in.
class Tree {
public:
    const Node& Root() const { return nodes_.back(); }

private:
    friend class Parser;
    std::string text_;                 // the file's text
    std::deque<std::string> strings_;  // strings with escapes, unescaped
    std::vector<Node> nodes_;          // each list's elements side by side; the root last
};

// The whole text as one list; throws InputError for a malformed text (an
// unbalanced parenthesis, an unterminated string, a NUL byte, text after the
// first list, nesting beyond what any KiCad file needs).
std::unique_ptr<Tree> Parse(std::string text);

}  // namespace kicad
