/*
 * Turns the text of an Orvex ASCII file into a TDocument and reports what it finds along the way.
 * TParser walks the buffer once: first the magic line, then one dispatch per byte. It keeps the
 * open records on a stack and links every record, atom and string into the flat Items vector
 * through First and Next indexes. The document owns the buffer, so items hold offsets into it,
 * while strings with escapes are copied, unescaped, into Pool. TDiagnostics counts every finding
 * but keeps only a bounded number, and SameName and TNameHash treat names alike whatever their
 * ASCII case.
 */
#include "Reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace orvexreader {

// Every finding is counted, but at most Limit notes are kept and, separately, at most Limit errors
// and warnings together, so notes cannot crowd out errors. With Limit 2, a third error still
// raises ErrorCount but is not kept, while notes are still kept up to their own 2.
void TDiagnostics::Add(TSeverity severity, uint32_t line, uint32_t column, std::string message) {
    const bool note = severity == TSeverity::Note;
    (severity == TSeverity::Error ? ErrorCount : note ? NoteCount : WarningCount) += 1;
    const size_t kept = note ? KeptNotes : Kept.size() - KeptNotes;
    if (kept >= Limit) return;
    Kept.push_back({line, column, severity, std::move(message)});
    if (note) ++KeptNotes;
}

void TDiagnostics::Error(uint32_t line, uint32_t column, std::string message) {
    Add(TSeverity::Error, line, column, std::move(message));
}

void TDiagnostics::Warning(uint32_t line, uint32_t column, std::string message) {
    Add(TSeverity::Warning, line, column, std::move(message));
}

void TDiagnostics::Note(uint32_t line, uint32_t column, std::string message) {
    Add(TSeverity::Note, line, column, std::move(message));
}

std::vector<TDiagnostic> TDiagnostics::SortedByPlace() const {
    std::vector<TDiagnostic> sorted = Kept;
    std::stable_sort(sorted.begin(), sorted.end(), [](const TDiagnostic& a, const TDiagnostic& b) {
        return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
    });
    return sorted;
}

// A record's Offset is its "(" and its Length the keyword's, so the keyword starts one byte later;
// a string's Offset is its opening quote. A string with escapes uses First as its offset into
// Pool, set by Unescape; otherwise the raw bytes between the quotes are the value.
std::string_view TDocument::Text(const TItem& item) const {
    switch (item.Kind) {
    case TItemKind::Record:
        return std::string_view(Buffer).substr(item.Offset + 1, item.Length);
    case TItemKind::Atom:
        return std::string_view(Buffer).substr(item.Offset, item.Length);
    case TItemKind::String:
        if (item.First != NoItem) return std::string_view(Pool).substr(item.First, item.Length);
        return std::string_view(Buffer).substr(item.Offset + 1, item.Length);
    }
    return {};
}

const TItem* TDocument::FirstString(const TItem& record) const {
    if (record.First == NoItem || Items[record.First].Kind != TItemKind::String) return nullptr;
    return &Items[record.First];
}

// Scans the children in order and returns the first record whose keyword equals keyword exactly,
// case included; atoms and strings are skipped.
const TItem* TDocument::Child(const TItem& record, std::string_view keyword) const {
    for (const TItem& item : ItemsOf(record))
        if (item.Kind == TItemKind::Record && Text(item) == keyword) return &item;
    return nullptr;
}

namespace {
// Folds only ASCII a-z; bytes from 0x80 up are left as they are.
unsigned char Upper(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 32) : u;
}
}  // namespace

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// Each byte is folded with Upper before it is mixed in, so two names that SameName calls equal
// always hash alike, as a container keyed by names needs.
size_t TNameHash::operator()(std::string_view name) const {
    uint64_t hash = 14695981039346656037ull;
    for (char c : name) hash = (hash ^ Upper(c)) * 1099511628211ull;
    return static_cast<size_t>(hash);
}

namespace {

std::string Hex(unsigned char c) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[c >> 4] + digits[c & 15];
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
// What ends an atom or a keyword.
bool IsDelimiter(unsigned char c) { return c == ' ' || c == '(' || c == ')' || c == '"' || IsControl(c); }

// A number (optional sign, digits with an optional fraction, optional
// exponent) with an optional unit mil or mm, or a word.
bool IsWellFormedAtom(std::string_view text) {
    // text is never empty, because ReadAtom starts only on a byte that is not a delimiter. A word
    // is a letter or underscore followed by word characters. For numbers: "-.5" has one mantissa
    // digit and passes, "." has none and fails, "2e-3mil" passes, "1e" leaves "e" as the unit and
    // fails, and "1E+" fails for lack of exponent digits.
    if (IsLetter(static_cast<unsigned char>(text[0])) || text[0] == '_')
        return std::all_of(text.begin(), text.end(), [](char c) { return IsWordChar(static_cast<unsigned char>(c)); });
    size_t i = 0;
    const size_t n = text.size();
    auto digits = [&] {
        const size_t start = i;
        while (i < n && IsDigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - start;
    };
    if (text[i] == '-' || text[i] == '+') ++i;
    size_t mantissa = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    // The e is taken as an exponent only when a digit or sign follows; otherwise it stays for the
    // unit test below.
    if (i < n && (text[i] == 'e' || text[i] == 'E') && i + 1 < n &&
        (IsDigit(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '-' || text[i + 1] == '+')) {
        ++i;
        if (text[i] == '-' || text[i] == '+') ++i;
        if (digits() == 0) return false;
    }
    const std::string_view unit = text.substr(i);
    return unit.empty() || unit == "mil" || unit == "mm";
}

// At most 60 bytes of the value go into a message, followed by "..." when more were cut.
std::string Quoted(std::string_view text) {
    std::string result = "\"";
    result.append(text.substr(0, 60));
    if (text.size() > 60) result += "...";
    return result + "\"";
}

}  // namespace

// One pass over the buffer. The open records are a stack; every record also
// remembers how its line began, for the blame of an unbalanced file.
class TParser {
public:
    // The document takes the text over, so every offset in Items and every view Text returns
    // refers to Doc.Buffer. The reserves are rough guesses from the size.
    TParser(std::string text, TDiagnostics& diagnostics) : Diagnostics(diagnostics) {
        Doc.Buffer = std::move(text);
        Data = reinterpret_cast<const unsigned char*>(Doc.Buffer.data());
        Size = static_cast<uint32_t>(Doc.Buffer.size());
        Doc.Items.reserve(Size / 10 + 16);
        Doc.LineStarts.reserve(Size / 40 + 16);
    }

    TDocument Run() {
        Doc.LineStarts.push_back(0);
        if (Size == 0) {
            Diagnostics.Error(0, 0, "the file is empty");
            return std::move(Doc);
        }
        ReadMagicLine();
        while (Pos < Size) {
            const unsigned char c = Data[Pos];
            switch (c) {
            case ' ':
                ++Pos;
                break;
            case '\r':
            case '\n':
                LineEnd();
                break;
            case '(':
                OpenRecord();
                break;
            case ')':
                CloseRecord();
                break;
            case '"':
                ReadString();
                break;
            default:
                // A control byte outside a string is reported and skipped alone, so the bytes
                // after it are still read.
                if (IsControl(c)) {
                    ControlByte(c);
                    ++Pos;
                } else {
                    ReadAtom();
                }
            }
        }
        Finish();
        return std::move(Doc);
    }

private:
    // LastChild lets Append link a new child without walking the siblings. Indent and FirstOnLine
    // let CloseRecord judge a closing line against its opening one.
    struct TOpen {
        uint32_t Item;
        uint32_t LastChild;
        uint32_t Indent;    // of the line the record opens, when it opens that line
        bool FirstOnLine;
    };
    struct TBlame {
        uint32_t Line = 0, Column = 0;
        std::string Message;
    };

    // Columns count bytes from 1: the byte at LineStart is column 1.
    uint32_t ColumnOf(uint32_t offset) const { return offset - LineStart + 1; }

    void ControlByte(unsigned char c) {
        Diagnostics.Error(Line, ColumnOf(Pos),
                          "control byte " + Hex(c) + (c == '\t' ? " (tab)" : "") + ": the format is text without control characters");
    }

    // Handles the line end at Pos (CR LF, a bare LF, or a CR not followed by LF).
    void LineEnd() {
        // Only CR LF and a bare LF start a new line. A bare LF is reported but still counts,
        // whereas a lone CR is reported and leaves the line number unchanged, so the bytes after
        // it are blamed on the same line.
        if (Data[Pos] == '\r') {
            if (Pos + 1 < Size && Data[Pos + 1] == '\n') {
                Pos += 2;
            } else {
                Diagnostics.Error(Line, ColumnOf(Pos), "a CR not followed by LF: every line ends in CR LF");
                ++Pos;
                return;
            }
        } else {
            Diagnostics.Error(Line, ColumnOf(Pos), "the line ends in a bare LF: every line ends in CR LF");
            ++Pos;
        }
        NewLine();
    }

    void NewLine() {
        ++Line;
        LineStart = Pos;
        LineHasContent = false;
        LoneBackslash = NoItem;
        Doc.LineStarts.push_back(Pos);
    }

    void ReadMagicLine() {
        static constexpr std::string_view Magic = "ORVEX_ASCII \"";
        uint32_t end = 0;
        while (end < Size && Data[end] != '\r' && Data[end] != '\n') ++end;
        const std::string_view line(Doc.Buffer.data(), end);
        if (line.substr(0, Magic.size() - 2) != Magic.substr(0, Magic.size() - 2)) {
            Diagnostics.Error(1, 1, "line 1 is not the magic line ORVEX_ASCII \"<file name>\"");
            return;  // the line is then read as records
        }
        if (line.substr(0, Magic.size()) != Magic || line.size() < Magic.size() + 1 || line.back() != '"') {
            Diagnostics.Error(1, 1, "the magic line is not ORVEX_ASCII \"<file name>\"");
        } else {
            Doc.MagicLine = true;
            Doc.PathOffset = static_cast<uint32_t>(Magic.size());
            Doc.PathLength = static_cast<uint32_t>(line.size() - Magic.size() - 1);
        }
        for (Pos = 0; Pos < end; ++Pos)
            if (IsControl(Data[Pos])) ControlByte(Data[Pos]);
        // Without a line end the file is only the magic line, and Finish then reports the missing
        // CR LF.
        if (Pos < Size) LineEnd();
    }

    // Children are linked in order through Next, and the first one through the parent's First; at
    // the top level the chain starts at FirstTop.
    void Append(uint32_t index) {
        if (Open.empty()) {
            if (LastTop == NoItem)
                Doc.FirstTop = index;
            else
                Doc.Items[LastTop].Next = index;
            LastTop = index;
            return;
        }
        TOpen& parent = Open.back();
        if (parent.LastChild == NoItem)
            Doc.Items[parent.Item].First = index;
        else
            Doc.Items[parent.LastChild].Next = index;
        parent.LastChild = index;
    }

    uint32_t NewItem(TItemKind kind, uint32_t offset, uint32_t length) {
        TItem item;
        item.Kind = kind;
        item.Offset = offset;
        item.Length = length;
        item.Line = Line;
        Doc.Items.push_back(item);
        return static_cast<uint32_t>(Doc.Items.size() - 1);
    }

    // Atoms and strings belong in records.
    void AppendValue(uint32_t index, uint32_t offset) {
        if (Open.empty()) {
            Diagnostics.Error(Line, ColumnOf(offset), "a value outside every record: the top level holds only records");
            return;
        }
        Append(index);
    }

    // FirstOnLine is taken before LineHasContent is set. The keyword is a letter followed by word
    // characters: "(pt 1 2)" gives "pt" of length 2, and "(1" gives length 0. The empty keyword is
    // reported, but the record is still opened so that the parentheses keep balancing.
    void OpenRecord() {
        const uint32_t start = Pos;
        const bool first = !LineHasContent;
        LineHasContent = true;
        ++Pos;
        uint32_t end = Pos;
        if (end < Size && IsLetter(Data[end]))
            while (end < Size && IsWordChar(Data[end])) ++end;
        if (end == Pos) Diagnostics.Error(Line, ColumnOf(start), "\"(\" is not followed by a record keyword");
        const uint32_t index = NewItem(TItemKind::Record, start, end - Pos);
        Append(index);
        Open.push_back({index, NoItem, start - LineStart, first});
        Pos = end;
    }

    std::string Describe(uint32_t item) const {
        const TItem& record = Doc.Items[item];
        return "\"(" + std::string(Doc.Text(record)) + "\" of line " + std::to_string(record.Line);
    }

    void CloseRecord() {
        // closingLine is true when this ")" is the first thing on its line, and indent is then its
        // indentation.
        const bool closingLine = !LineHasContent;
        const uint32_t indent = Pos - LineStart;
        LineHasContent = true;
        if (Open.empty()) {
            Unbalanced(Line, ColumnOf(Pos), "\")\" closes no record: one \")\" too many");
            ++Pos;
            return;
        }
        const TOpen open = Open.back();
        Open.pop_back();
        const TItem& record = Doc.Items[open.Item];
        if (Blame.Line == 0 && record.Line != Line) {
            const std::string what = Describe(open.Item);
            if (!closingLine) {
                Blame = {Line, ColumnOf(Pos),
                         "one \")\" too many on this line: it closes " + what + ", which ends on a line of its own"};
            } else if (open.FirstOnLine && indent < open.Indent) {
                Blame = {record.Line, Doc.Column(record),
                         "\"(" + std::string(Doc.Text(record)) + "\" is not closed: a \")\" is missing on this line or before line " +
                             std::to_string(Line) + ", whose \")\" at indentation " + std::to_string(indent) +
                             " closes it although it opens at indentation " + std::to_string(open.Indent)};
            } else if (open.FirstOnLine && indent > open.Indent) {
                Blame = {Line, ColumnOf(Pos),
                         "\")\" at indentation " + std::to_string(indent) + " closes " + what +
                             " at indentation " + std::to_string(open.Indent) +
                             ": a \")\" too many here or on the lines before"};
            }
        }
        ++Pos;
    }

    // The first unbalanced place decides the message: the blamed line when a
    // closing line disagreed with its record before, else the place itself.
    void Unbalanced(uint32_t line, uint32_t column, const std::string& message) {
        Doc.IsBalanced = false;
        if (Blamed || StringAteLineEnd) return;  // the string's finding says it
        Blamed = true;
        if (Blame.Line != 0)
            Diagnostics.Error(Blame.Line, Blame.Column, "unbalanced parentheses: " + Blame.Message);
        else
            Diagnostics.Error(line, column, "unbalanced parentheses: " + message);
    }

    void Finish() {
        // Size is not 0 here, since Run returns early for an empty file. Column 0 stands for the
        // whole line.
        if (Data[Size - 1] != '\n') Diagnostics.Error(Line, 0, "the last line does not end in CR LF");
        if (!Open.empty()) {
            const TItem& record = Doc.Items[Open.back().Item];
            Unbalanced(record.Line, Doc.Column(record),
                       "\"(" + std::string(Doc.Text(record)) + "\" is not closed by the end of the file");
        }
    }

    // A malformed atom is reported and still kept as an item.
    void ReadAtom() {
        const uint32_t start = Pos;
        LineHasContent = true;
        while (Pos < Size && !IsDelimiter(Data[Pos])) ++Pos;
        const std::string_view text(Doc.Buffer.data() + start, Pos - start);
        if (!IsWellFormedAtom(text))
            Diagnostics.Error(Line, ColumnOf(start),
                              "malformed value " + Quoted(text) +
                                  ": neither a number (with an optional unit mil or mm) nor a word");
        AppendValue(NewItem(TItemKind::Atom, start, Pos - start), start);
    }

    // A string lies on one line; inside it a backslash escapes only " and \.
    void ReadString() {
        const uint32_t quote = Pos;
        LineHasContent = true;
        bool escapes = false;
        ++Pos;
        uint32_t end = NoItem;  // the closing quote
        while (Pos < Size) {
            const unsigned char c = Data[Pos];
            if (c == '"') {
                end = Pos;
                break;
            }
            if (c == '\r' || c == '\n') break;
            if (c == '\\') {
                const unsigned char next = Pos + 1 < Size ? Data[Pos + 1] : 0;
                if (next == '"' || next == '\\') {
                    // An escaped quote right before the end of a record or a
                    // blank may well be a lone backslash that ate the closing quote.
                    const unsigned char after = Pos + 2 < Size ? Data[Pos + 2] : '\n';
                    if (next == '"' && LoneBackslash == NoItem &&
                        (after == ')' || after == ' ' || after == '\r' || after == '\n'))
                        LoneBackslash = Pos;
                    escapes = true;
                    Pos += 2;
                    continue;
                }
                // Any other escape is reported and its backslash kept. A backslash at the end of
                // the line or file is left to the unclosed-string error.
                if (next != '\r' && next != '\n' && next != 0)
                    Diagnostics.Error(Line, ColumnOf(Pos),
                                      std::string("the escape \\") + static_cast<char>(next) +
                                          " is not allowed in a quoted value: only \\\" and \\\\ are");
            } else if (IsControl(c)) {
                ControlByte(c);
            }
            ++Pos;
        }
        if (end == NoItem) {
            if (LoneBackslash != NoItem && LoneBackslash > quote) {
                // This very string: it ends at the lone backslash's quote, and
                // the rest of the line is read as it was meant.
                Diagnostics.Error(Line, ColumnOf(LoneBackslash),
                                  "the quoted value ends in a lone backslash, which escapes its closing quote "
                                  "(a backslash in a value is written \\\\)");
                end = LoneBackslash + 1;
                LoneBackslash = NoItem;
            } else if (LoneBackslash != NoItem) {
                Diagnostics.Error(Line, ColumnOf(LoneBackslash),
                                  "a quoted value ends in a lone backslash, which escapes its closing quote "
                                  "(a backslash in a value is written \\\\)");
                LoneBackslash = NoItem;
                end = Pos;
                StringAteLineEnd = true;
            } else {
                Diagnostics.Error(Line, ColumnOf(quote), "the quoted value is not closed on its line");
                end = Pos;
                StringAteLineEnd = true;
            }
        }
        // Length first counts the raw bytes between the quotes; Unescape replaces it for a value
        // with escapes.
        const uint32_t index = NewItem(TItemKind::String, quote, end - quote - 1);
        if (escapes) Unescape(index, quote + 1, end);
        AppendValue(index, quote);
        // The closing quote is skipped when there is one; otherwise Pos stays on the line end for
        // LineEnd to handle.
        Pos = end < Size && Data[end] == '"' ? end + 1 : end;
    }

    void Unescape(uint32_t index, uint32_t from, uint32_t to) {
        const size_t start = Doc.Pool.size();
        for (uint32_t i = from; i < to; ++i) {
            if (Data[i] == '\\' && i + 1 < to && (Data[i + 1] == '"' || Data[i + 1] == '\\')) ++i;
            Doc.Pool.push_back(static_cast<char>(Data[i]));
        }
        Doc.Items[index].First = static_cast<uint32_t>(start);
        Doc.Items[index].Length = static_cast<uint32_t>(Doc.Pool.size() - start);
    }

    TDocument Doc;
    TDiagnostics& Diagnostics;
    const unsigned char* Data = nullptr;
    uint32_t Size = 0;
    uint32_t Pos = 0;
    uint32_t Line = 1;
    uint32_t LineStart = 0;
    bool LineHasContent = false;
    uint32_t LoneBackslash = NoItem;  // the first suspicious \" of the line
    bool StringAteLineEnd = false;    // an open string took the rest of a line, parentheses and all
    std::vector<TOpen> Open;
    // The last top-level record, so that the next one can be linked after it.
    uint32_t LastTop = NoItem;
    TBlame Blame;
    bool Blamed = false;
};

TDocument Parse(std::string text, TDiagnostics& diagnostics) {
    // Offsets and lengths are uint32_t, so a text this large is refused with an empty document.
    if (text.size() >= std::numeric_limits<uint32_t>::max()) {
        diagnostics.Error(0, 0, "the file is larger than 4 GiB, which this reader cannot hold");
        return TDocument();
    }
    return TParser(std::move(text), diagnostics).Run();
}

bool LoadFile(const std::string& path, std::string& text, std::string& error) {
    // The size from fseek and ftell is used only to reserve memory. Reading goes on in 64 KiB
    // chunks until fread returns nothing, so a stream that cannot seek is still read whole. ferror
    // tells a failure from the end of the file, and errno is read before fclose can change it.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    text.clear();
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0) text.reserve(static_cast<size_t>(size));
        std::rewind(file);
    }
    char chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    const int failure = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (failure != 0) {
        error = std::strerror(failure);
        return false;
    }
    return true;
}

}  // namespace orvexreader
