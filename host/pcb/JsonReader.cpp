#include "JsonReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <unordered_set>

#include "Shown.h"
#include "common/Utf8.h"

// The fast reader's own consistency checks become a failure of the fast
// read, which then leaves the text to the detailed reader.
namespace hostpcb {
struct FastReaderFault {};
}  // namespace hostpcb
#define RAPIDJSON_ASSERT(x)                                  \
    do {                                                     \
        if (!(x)) throw ::hostpcb::FastReaderFault{};        \
    } while (false)
#include <rapidjson/reader.h>

// The parser's stack is made on its first push. The stack's own check for
// room adds the size to its top, a null pointer until then, which is
// undefined; this check compares the room left instead, which two null
// pointers give as none. The parser pushes bytes of strings and the sizes of
// open containers.
template <>
template <>
inline void rapidjson::internal::Stack<rapidjson::CrtAllocator>::Reserve<char>(size_t count) {
    if (static_cast<size_t>(stackEnd_ - stackTop_) < sizeof(char) * count) Expand<char>(count);
}
template <>
template <>
inline void rapidjson::internal::Stack<rapidjson::CrtAllocator>::Reserve<rapidjson::SizeType>(size_t count) {
    if (static_cast<size_t>(stackEnd_ - stackTop_) < sizeof(rapidjson::SizeType) * count)
        Expand<rapidjson::SizeType>(count);
}

namespace hostpcb {

std::string JsonError::Message(const std::string& file) const {
    if (place.empty()) return file + ": " + fault;
    return file + (lineColumn ? ":" : ": ") + place + ": " + fault;
}

// ---- the bytes ----

ByteReader::ByteReader(std::string_view text)
    : window_(text.data()), at_(text.data()), end_(text.data() + text.size()) {}

ByteReader::~ByteReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<ByteReader> ByteReader::Open(const std::string& path, std::string& error) {
    int flags = O_RDONLY;
#if defined(O_BINARY)
    flags |= O_BINARY;
#endif
#if defined(O_CLOEXEC)
    flags |= O_CLOEXEC;
#endif
#if defined(O_NONBLOCK)
    // Opening a FIFO waits for a writer; the type is checked first.
    flags |= O_NONBLOCK;
#endif
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        error = "cannot open the file";
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool directory = S_ISDIR(st.st_mode);
        ::close(fd);
        error = directory ? "is a directory, not a board description" : "is no regular file";
        return nullptr;
    }
    auto reader = std::unique_ptr<ByteReader>(new ByteReader(std::string_view()));
    reader->fd_ = fd;
    reader->buffer_.resize(1 << 16);
    return reader;
}

void ByteReader::Seek(uint64_t offset) {
    if (fd_ < 0) {
        const uint64_t size = static_cast<uint64_t>(end_ - window_);
        at_ = window_ + std::min(offset, size);
        return;
    }
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) failed_ = true;
    start_ = offset;
    window_ = at_ = end_ = buffer_.data();
}

bool ByteReader::Fill() {
    if (fd_ < 0 || failed_) return false;
    start_ = Offset();
    for (;;) {
        const auto n = ::read(fd_, buffer_.data(), static_cast<unsigned>(buffer_.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed_ = true;
        window_ = at_ = buffer_.data();
        end_ = window_ + (n > 0 ? n : 0);
        return n > 0;
    }
}

namespace {

// ---- the fast reader ----

// Most descriptions are sound, and a board of a million objects is hundreds
// of megabytes of text: it is read by a fast parser first. The detailed
// parser reads it again only to say what is wrong, so every message stays as
// it is. Whatever the fast parser would take differently from the detailed
// one (a string that is no strict UTF-8, an escaped lone surrogate) makes it
// give up, so both take the same descriptions.

// The reader as the fast parser's stream: a NUL byte or the end reads as 0.
struct FastStream {
    using Ch = char;
    ByteReader& reader;

    Ch Peek() const { return reader.PeekByte(); }
    Ch Take() { return reader.TakeByte(); }
    size_t Tell() const { return static_cast<size_t>(reader.Offset()); }
    // Never written to.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }
};

// The parser skips space through this overload, found by argument-dependent
// look-up, rather than byte by byte through the stream.
void SkipWhitespace(FastStream& stream) { stream.reader.SkipSpace(); }

}  // namespace
}  // namespace hostpcb

// The parser copies a string byte by byte from a stream of its own kind, but
// first lets a stream copy what needs no care (no quote, backslash or control
// byte) at once: here, all such bytes at hand.
template <>
template <>
inline void rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator>::
    ScanCopyUnescapedString<hostpcb::FastStream, rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>,
                                                                          rapidjson::CrtAllocator>::StackStream<char>>(
        hostpcb::FastStream& is, StackStream<char>& os) {
    const std::string_view window = is.reader.Window();
    size_t n = 0;
    while (n < window.size()) {
        const auto c = static_cast<unsigned char>(window[n]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        ++n;
    }
    if (n == 0) return;
    std::memcpy(os.Push(static_cast<rapidjson::SizeType>(n)), window.data(), n);
    is.reader.Skip(n);
}

namespace hostpcb {
namespace {

// Strict UTF-8; most text is ASCII, looked at eight bytes at a time.
bool WellFormedUtf8(const unsigned char* s, size_t n) {
    size_t i = 0;
    // Most text is ASCII: eight bytes at a time while it is.
    for (uint64_t word; n - i >= 8; i += 8) {
        std::memcpy(&word, s + i, 8);
        if (word & 0x8080808080808080u) break;
    }
    const std::string_view text(reinterpret_cast<const char*>(s), n);
    while (i < n) {
        const size_t length = common::Utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Hands the fast parser's events to a handler of the detailed parser's kind,
// with the same number types: a number with a minus sign is an integer, one
// without an unsigned, one with a fraction or exponent (or too large for 64
// bits) a float.
template <typename Sax>
class FastEvents {
public:
    explicit FastEvents(Sax& sax) : sax_(sax) {}

    bool Null() { return sax_.null(); }
    bool Bool(bool v) { return sax_.boolean(v); }
    // The parser hands numbers over as their text, checked against JSON's
    // grammar; their values are read here, rounded correctly as the detailed
    // parser rounds them. A float out of range fails the fast read, so that
    // the detailed reader says where.
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        const char* const end = s + n;
        if (std::find_if(s, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
            if (*s == '-') {
                int64_t v = 0;
                if (const auto read = std::from_chars(s, end, v); read.ec == std::errc() && read.ptr == end)
                    return sax_.number_integer(v);
            } else {
                uint64_t v = 0;
                if (const auto read = std::from_chars(s, end, v); read.ec == std::errc() && read.ptr == end)
                    return sax_.number_unsigned(v);
            }
        }
        double v = 0;
        const auto read = std::from_chars(s, end, v);
        return read.ec == std::errc() && read.ptr == end && sax_.number_float(v, noText_);
    }
    // Not called: every number comes as its text.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(int64_t) { return false; }
    bool Uint64(uint64_t) { return false; }
    bool Double(double) { return false; }
    bool String(const char* s, rapidjson::SizeType n, bool) { return Utf8(s, n) && sax_.string(std::string_view(s, n)); }
    bool Key(const char* s, rapidjson::SizeType n, bool) { return Utf8(s, n) && sax_.key(std::string_view(s, n)); }
    bool StartObject() { return sax_.start_object(std::size_t(-1)); }
    bool EndObject(rapidjson::SizeType) { return sax_.end_object(); }
    bool StartArray() { return sax_.start_array(std::size_t(-1)); }
    bool EndArray(rapidjson::SizeType) { return sax_.end_array(); }

private:
    Sax& sax_;
    const std::string noText_;  // the number's text, which no handler of this file uses

    static bool Utf8(const char* s, rapidjson::SizeType n) {
        return WellFormedUtf8(reinterpret_cast<const unsigned char*>(s), n);
    }
};

// Strings are checked by WellFormedUtf8, more strictly than the parser's own
// check would.
constexpr unsigned FastFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// Whether the fast parser read one whole value (and, for a whole document,
// nothing but space after it) into `sax`.
template <unsigned Flags, typename Sax>
bool FastParse(ByteReader& reader, Sax& sax) {
    FastStream stream{reader};
    FastEvents<Sax> events(sax);
    rapidjson::Reader parser;
    try {
        if (parser.Parse<Flags>(stream, events).IsError()) return false;
        // A NUL byte ends the parse where it stands: so the end is no NUL.
        reader.Peek();
        return !reader.SawNul() && !reader.Failed();
    } catch (const FastReaderFault&) {
        return false;
    }
}

// The reader as the JSON parser's input: the parser takes one byte after
// the other and never goes back.
struct ByteIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    ByteReader* reader = nullptr;

    char operator*() const { return static_cast<char>(reader->Peek()); }
    ByteIterator& operator++() {
        reader->Advance();
        return *this;
    }
    ByteIterator operator++(int) {
        ByteIterator old = *this;
        reader->Advance();
        return old;
    }
    bool operator==(const ByteIterator& other) const { return AtEnd() == other.AtEnd(); }
    bool AtEnd() const { return !reader || reader->Peek() < 0; }
};

std::string LineColumn(ByteReader& reader, uint64_t offset) {
    reader.Seek(0);
    uint64_t line = 1, column = 1;
    for (int c; reader.Offset() < offset && (c = reader.Peek()) >= 0; reader.Advance()) {
        if (c == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// What the parser stopped at, to be reported once the parse is over.
struct ParseFault {
    bool found = false;
    uint64_t position = 0;  // bytes read when the parser stopped
    std::string token;      // the last token it read
    int id = 0;
    std::string what;
};

// The parser's own words, without its exception prefix, with the token it
// quotes shown as messages show description text.
std::string ParserWords(const ParseFault& f) {
    std::string s = f.what;
    const size_t colon = s.find(": ");
    if (s.rfind("[json.exception", 0) == 0 && colon != std::string::npos) s = s.substr(colon + 2);
    if (!f.token.empty()) {
        const size_t at = s.find("'" + f.token + "'");
        if (at != std::string::npos) s.replace(at + 1, f.token.size(), Shown(f.token));
    }
    return s;
}

JsonError Fault(ByteReader& reader, const ParseFault& f) {
    if (reader.Failed()) return {"", "cannot read the file", false};
    if (f.id == 406) {
        // A number too large for a double: the place where the number starts.
        const uint64_t start = f.position >= f.token.size() ? f.position - f.token.size() : 0;
        return {LineColumn(reader, start), "number out of range: " + Shown(f.token), true};
    }
    return {LineColumn(reader, f.position > 0 ? f.position - 1 : 0), "malformed JSON: " + ParserWords(f), true};
}

ParseFault Record(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
    return {true, static_cast<uint64_t>(position), token, e.id, e.what()};
}

// ---- the check ----

class Checker {
public:
    // `fast`: the fast parser reports a bracket or brace before it reads
    // past it, the detailed one after.
    Checker(ByteReader& reader, bool fast) : reader_(reader), fast_(fast) {}

    DocumentOutline outline;
    ParseFault fault;

    bool null() { return Scalar(json::value_t::null); }
    bool boolean(bool) { return Scalar(json::value_t::boolean); }
    bool number_integer(json::number_integer_t) { return Scalar(json::value_t::number_integer); }
    bool number_unsigned(json::number_unsigned_t) { return Scalar(json::value_t::number_unsigned); }
    bool number_float(json::number_float_t, const std::string&) { return Scalar(json::value_t::number_float); }
    bool string(std::string_view) { return Scalar(json::value_t::string); }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return Start(false); }
    bool start_array(std::size_t) { return Start(true); }
    bool end_object() { return End(); }
    bool end_array() { return End(); }

    bool key(std::string_view k) {
        Frame& f = frames_[depth_ - 1];
        if (!AddKey(f, k)) throw JsonError{Path(), "the key " + Quoted(k) + " is given twice", false};
        if (depth_ == 1) {
            outline.keys.push_back({std::string(k), reader_.Offset(), json::value_t::null});
            awaitingTopValue_ = true;
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        fault = Record(position, token, e);
        return false;
    }

private:
    struct Frame {
        bool array = false;
        long index = -1;
        // The keys so far, one after the other (the last is the one being
        // read); a set of them too once an object has more than a few.
        std::string names;
        std::vector<size_t> ends;
        std::unordered_set<std::string> many;

        std::string_view Name(size_t i) const {
            const size_t start = i > 0 ? ends[i - 1] : 0;
            return std::string_view(names).substr(start, ends[i] - start);
        }
        std::string_view Key() const { return ends.empty() ? std::string_view() : Name(ends.size() - 1); }
    };
    static constexpr size_t FewKeys = 16;

    ByteReader& reader_;
    const bool fast_;
    std::vector<Frame> frames_;  // kept between objects, for their memory
    size_t depth_ = 0;
    bool awaitingTopValue_ = false;

    // Whether the key is new to its object; it becomes the one being read.
    static bool AddKey(Frame& f, std::string_view k) {
        bool fresh = true;
        if (!f.many.empty()) {
            fresh = f.many.emplace(k).second;
        } else {
            for (size_t i = 0; i < f.ends.size() && fresh; ++i) fresh = f.Name(i) != k;
        }
        f.names += k;
        f.ends.push_back(f.names.size());
        if (fresh && f.many.empty() && f.ends.size() > FewKeys)
            for (size_t i = 0; i < f.ends.size(); ++i) f.many.emplace(f.Name(i));
        return fresh;
    }

    // A value begins: counted in its array, noted when it is the document
    // or one of the document's values.
    void Begin(json::value_t type) {
        if (depth_ == 0) outline.type = type;
        if (depth_ > 0 && frames_[depth_ - 1].array) ++frames_[depth_ - 1].index;
        if (depth_ == 1 && awaitingTopValue_) {
            awaitingTopValue_ = false;
            outline.keys.back().type = type;
        }
    }

    bool Scalar(json::value_t type) {
        Begin(type);
        return true;
    }

    bool Start(bool array) {
        if (depth_ == MaxNesting) {
            // The bracket or brace that opens one level too many.
            const uint64_t at = fast_ || reader_.Offset() == 0 ? reader_.Offset() : reader_.Offset() - 1;
            throw JsonError{LineColumn(reader_, at), "nested deeper than " + std::to_string(MaxNesting) + " levels",
                            true};
        }
        Begin(array ? json::value_t::array : json::value_t::object);
        if (frames_.size() <= depth_) frames_.emplace_back();
        Frame& f = frames_[depth_++];
        f.array = array;
        f.index = -1;
        f.names.clear();
        f.ends.clear();
        if (!f.many.empty()) f.many = {};
        return true;
    }

    bool End() {
        --depth_;
        return true;
    }

    std::string Path() const {
        std::string path;
        for (size_t i = 0; i < depth_; ++i) {
            const Frame& f = frames_[i];
            if (f.array)
                path += "[" + std::to_string(f.index) + "]";
            else
                path += (path.empty() ? "" : ".") + Shown(f.Key());
        }
        return path.empty() ? "(top)" : path;
    }
};

}  // namespace

namespace {

// Builds the tree of a value; in element mode, of each element of an array
// value in turn.
class Builder {
public:
    Builder(JsonTree& tree, const std::function<void(const JsonValue&, size_t)>* element)
        : tree_(tree), element_(element) {}

    ParseFault fault;

    bool null() { return Added([&] { tree_.Null(); }); }
    bool boolean(bool v) { return Added([&] { tree_.Flag(v); }); }
    bool number_integer(json::number_integer_t v) { return Added([&] { tree_.Integer(v); }); }
    bool number_unsigned(json::number_unsigned_t v) { return Added([&] { tree_.Unsigned(v); }); }
    bool number_float(json::number_float_t v, const std::string&) { return Added([&] { tree_.Float(v); }); }
    bool string(std::string_view v) { return Added([&] { tree_.String(v); }); }
    bool binary(json::binary_t&) { return true; }
    bool start_object(std::size_t) { return Open(json::value_t::object); }
    bool start_array(std::size_t) { return Open(json::value_t::array); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(std::string_view k) {
        tree_.SetKey(k);
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) {
        fault = Record(position, token, e);
        return false;
    }

private:
    JsonTree& tree_;
    const std::function<void(const JsonValue&, size_t)>* element_;
    bool inArray_ = false;  // inside the array whose elements are handed over
    bool inValue_ = false;  // inside a value being built
    size_t index_ = 0;

    template <typename Add>
    bool Added(Add add) {
        add();
        if (tree_.Whole()) Done();
        return true;
    }

    bool Open(json::value_t type) {
        if (element_ && !inArray_ && !inValue_) {
            inArray_ = true;
            return true;
        }
        inValue_ = true;
        tree_.Open(type);
        return true;
    }

    bool Close() {
        if (!inValue_) {
            inArray_ = false;
            return true;
        }
        tree_.Close();
        if (tree_.Whole()) Done();
        return true;
    }

    // A whole value is read: an element is handed over and forgotten.
    void Done() {
        inValue_ = false;
        tree_.Finish();
        if (!inArray_) return;
        (*element_)(tree_.Root(), index_++);
        tree_.Clear();
    }
};

void ParseValue(ByteReader& reader, const TopKey& key, Builder& builder) {
    reader.Seek(key.offset);
    reader.SkipSpace();
    if (reader.Peek() == ':') reader.Advance();
    if (key.fast) {
        // The check read the same text with the same parser.
        if (!FastParse<FastFlags | rapidjson::kParseStopWhenDoneFlag>(reader, builder))
            throw JsonError{"", reader.Failed() ? "cannot read the file" : "the file changed while it was read", false};
        return;
    }
    if (!json::sax_parse(ByteIterator{&reader}, ByteIterator{}, &builder, json::input_format_t::json, false))
        throw Fault(reader, builder.fault);
}


DocumentOutline CheckDetailed(ByteReader& reader) {
    Checker checker(reader, false);
    reader.Seek(0);
    const bool parsed = json::sax_parse(ByteIterator{&reader}, ByteIterator{}, &checker);
    if (reader.SawNul()) {
        // The parser took the NUL for the end of the text: what follows it
        // would be lost.
        const uint64_t at = reader.Offset();
        throw JsonError{LineColumn(reader, at), "malformed JSON: a NUL byte", true};
    }
    if (!parsed || reader.Failed()) throw Fault(reader, checker.fault);
    return std::move(checker.outline);
}

}  // namespace

DocumentOutline CheckDescription(ByteReader& reader) {
    {
        Checker checker(reader, true);
        reader.Seek(0);
        if (FastParse<FastFlags>(reader, checker)) {
            for (TopKey& key : checker.outline.keys) key.fast = true;
            return std::move(checker.outline);
        }
    }
    return CheckDetailed(reader);
}

void ReadValue(ByteReader& reader, const TopKey& key, JsonTree& tree) {
    tree.Clear();
    Builder builder(tree, nullptr);
    ParseValue(reader, key, builder);
}

void ReadElements(ByteReader& reader, const TopKey& key,
                  const std::function<void(const JsonValue&, size_t)>& element) {
    JsonTree tree;
    Builder builder(tree, &element);
    ParseValue(reader, key, builder);
}

}  // namespace hostpcb
