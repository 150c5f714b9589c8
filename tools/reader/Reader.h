// A reader of the Orvex ASCII board format: the magic line, then nested
// records `(keyword item ...)` whose items are atoms (numbers, numbers with a
// unit such as 12.5mil, words), quoted strings and records.
//
// The whole file is read in one pass over a memory buffer into flat storage:
// one array of items in document order, linked parent to first child and
// child to next sibling, and the buffer itself, which holds every keyword,
// atom and string value that needs no unescaping. Nothing is allocated per
// character or per item beyond the array's growth.
//
// While reading, the reader checks what needs no knowledge of the records'
// meaning: 8-bit text without control bytes, CR LF line ends, strings closed
// on their line with only \" and \\ as escapes, well-formed atoms, and
// balanced parentheses. An unbalanced file is blamed on the line where the
// fault most likely is: every record of the format opens at a fixed
// indentation and a record that spans lines closes with a line holding only
// ")" at its opening line's indentation, so the first closing line that
// disagrees with the record it closes points at the missing or surplus ")".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvexreader {

// An error makes the file unusable; a warning is most likely a mistake; a
// note tells of a valid construct that a reader may not expect.
enum class TSeverity : uint8_t { Error, Warning, Note };

struct TDiagnostic {
    uint32_t Line = 0;    // 1-based; 0 for the file as a whole
    uint32_t Column = 0;  // 1-based byte column; 0 for a whole line or file
    TSeverity Severity = TSeverity::Error;
    std::string Message;
};

// The findings about one file. All are counted, but only the first Limit
// errors and warnings, and apart from them the first Limit notes, are kept: a
// file broken on every one of its million lines must not turn into a million
// messages in memory, and a flood of notes must not hide an error.
class TDiagnostics {
public:
    static constexpr size_t Limit = 1000;

    void Error(uint32_t line, uint32_t column, std::string message);
    void Warning(uint32_t line, uint32_t column, std::string message);
    void Note(uint32_t line, uint32_t column, std::string message);

    size_t Errors() const { return ErrorCount; }
    size_t Warnings() const { return WarningCount; }
    size_t Notes() const { return NoteCount; }
    size_t Dropped() const { return ErrorCount + WarningCount + NoteCount - Kept.size(); }
    // In the order found; SortedByPlace orders them by line and column.
    const std::vector<TDiagnostic>& Found() const { return Kept; }
    std::vector<TDiagnostic> SortedByPlace() const;

private:
    void Add(TSeverity severity, uint32_t line, uint32_t column, std::string message);
    std::vector<TDiagnostic> Kept;
    size_t ErrorCount = 0, WarningCount = 0, NoteCount = 0;
    size_t KeptNotes = 0;
};

enum class TItemKind : uint8_t { Record, Atom, String };

constexpr uint32_t NoItem = 0xFFFFFFFFu;

struct TItem {
    uint32_t Offset = 0;      // the record's "(", the atom's first byte, the string's opening quote
    uint32_t Length = 0;      // of the keyword, the atom, the string's value
    uint32_t Line = 0;        // 1-based
    uint32_t Next = NoItem;   // the next item of the same record (or of the top level)
    uint32_t First = NoItem;  // a record's first item; a string's value in the unescaped pool
    TItemKind Kind = TItemKind::Atom;
};

class TDocument {
public:
    // The magic line `ORVEX_ASCII "<path>"`, read raw: the path is everything
    // between the first quote and the last quote of line 1.
    bool HasMagicLine() const { return MagicLine; }
    std::string_view TargetPath() const { return std::string_view(Buffer).substr(PathOffset, PathLength); }

    // False when the parentheses do not pair up; the tree is then only the
    // reader's best guess.
    bool Balanced() const { return IsBalanced; }

    uint32_t FirstTopLevel() const { return FirstTop; }
    const TItem& At(uint32_t index) const { return Items[index]; }
    const std::vector<TItem>& AllItems() const { return Items; }

    // A record's keyword, an atom's text, a string's (unescaped) value.
    std::string_view Text(const TItem& item) const;
    uint32_t Column(const TItem& item) const { return item.Offset - LineStarts[item.Line - 1] + 1; }
    uint32_t LineCount() const { return static_cast<uint32_t>(LineStarts.size()); }

    // The first item of a record when it is a string, else null: the name of
    // a definition or the target of a reference.
    const TItem* FirstString(const TItem& record) const;
    // The first record among a record's items with the keyword, else null.
    const TItem* Child(const TItem& record, std::string_view keyword) const;

    // Iteration over a record's items: for (const TItem& item : doc.Items(record)).
    class TIterator {
    public:
        TIterator(const TDocument* document, uint32_t index) : Document(document), Index(index) {}
        const TItem& operator*() const { return Document->Items[Index]; }
        TIterator& operator++() {
            Index = Document->Items[Index].Next;
            return *this;
        }
        bool operator!=(const TIterator& other) const { return Index != other.Index; }

    private:
        const TDocument* Document;
        uint32_t Index;
    };
    struct TRange {
        TIterator Begin, End;
        TIterator begin() const { return Begin; }
        TIterator end() const { return End; }
    };
    TRange ItemsOf(const TItem& record) const { return {TIterator(this, record.First), TIterator(this, NoItem)}; }
    TRange TopLevel() const { return {TIterator(this, FirstTop), TIterator(this, NoItem)}; }

private:
    friend class TParser;
    std::string Buffer;
    std::string Pool;  // values of strings that held escapes, unescaped
    std::vector<TItem> Items;
    std::vector<uint32_t> LineStarts;
    uint32_t FirstTop = NoItem;
    uint32_t PathOffset = 0, PathLength = 0;
    bool MagicLine = false;
    bool IsBalanced = true;
};

// Reads the text of a file (at most 4 GiB - 1 bytes, the reach of the item
// offsets) into a document, reporting what is wrong with it.
TDocument Parse(std::string text, TDiagnostics& diagnostics);

// The whole file into text; false with a reason when it cannot be read.
bool LoadFile(const std::string& path, std::string& text, std::string& error);

// Names as the format's readers compare them: ASCII letters without regard to case.
bool SameName(std::string_view a, std::string_view b);
struct TNameHash {
    size_t operator()(std::string_view name) const;
};
struct TNameEqual {
    bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
};

}  // namespace orvexreader
