// Reads a JSON board description without holding all of it: one pass checks
// the whole text (JSON syntax, no NUL byte, no key given twice) and finds the
// document's keys; then each key's value is read on its own, an array one
// element at a time, so that loading takes memory for the board it builds and
// not for the text's tree as well, and time in proportion to the text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/JsonTree.h"

namespace hostpcb {

// A fault of the description found while reading its JSON. `place` is a line
// and column ("2:18") or a JSON path ("objects[1].width").
struct JsonError {
    std::string place;
    std::string fault;
    bool lineColumn = false;

    // The one message, after the file's name.
    std::string Message(const std::string& file) const;
};

// The bytes of a description, from a text in memory or from an open file,
// read front to back from any offset. A NUL byte ends the bytes: it is
// recorded, and reported as a fault by the check.
class ByteReader {
public:
    explicit ByteReader(std::string_view text);
    ~ByteReader();
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // The regular file at `path`; none with the reason in `error` (a
    // directory, a FIFO or a device is refused without waiting on it).
    static std::unique_ptr<ByteReader> Open(const std::string& path, std::string& error);

    void Seek(uint64_t offset);
    // The next byte, or -1 at the end of the bytes.
    int Peek() {
        if (at_ == end_ && !Fill()) return -1;
        if (*at_ == '\0') {
            nul_ = true;
            return -1;
        }
        return static_cast<unsigned char>(*at_);
    }
    void Advance() {
        if (Peek() >= 0) ++at_;
    }
    // The bytes at hand, without reading more; past `n` of them.
    std::string_view Window() const { return {at_, static_cast<size_t>(end_ - at_)}; }
    void Skip(size_t n) { at_ += n; }
    // The next byte for a parser that takes 0 for the end: 0 at the end and
    // for a NUL byte, which is not recorded here (such a parser stops at it,
    // and a Peek there records it).
    char PeekByte() { return at_ != end_ || Fill() ? *at_ : '\0'; }
    // Past spaces, tabs and line ends.
    void SkipSpace() {
        do {
            while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
        } while (at_ == end_ && Fill());
    }
    char TakeByte() {
        const char c = PeekByte();
        if (c != '\0') ++at_;
        return c;
    }
    uint64_t Offset() const { return start_ + static_cast<uint64_t>(at_ - window_); }
    bool SawNul() const { return nul_; }
    bool Failed() const { return failed_; }

private:
    const char* window_ = nullptr;  // the bytes at hand, from file offset start_
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    uint64_t start_ = 0;
    int fd_ = -1;
    std::vector<char> buffer_;
    bool nul_ = false;
    bool failed_ = false;

    bool Fill();
};

// A key of the document (the top-level object) and its value: where the
// value starts and its type.
struct TopKey {
    std::string name;
    uint64_t offset = 0;  // just after the key
    json::value_t type = json::value_t::null;
    bool fast = false;  // the fast parser read the whole document: it reads the value too
};

struct DocumentOutline {
    json::value_t type = json::value_t::null;  // of the whole document
    std::vector<TopKey> keys;                  // in the order of the text
};

// The deepest nesting of arrays and objects a description may have; a
// description needs a few levels, and each level costs the check memory.
constexpr size_t MaxNesting = 100;

// Checks the whole description and finds its keys; throws JsonError, also
// for a description nested deeper than MaxNesting.
DocumentOutline CheckDescription(ByteReader& reader);

// The value of a key, whole, into `tree`.
void ReadValue(ByteReader& reader, const TopKey& key, JsonTree& tree);

// The elements of a key's array value, each handed over with its index as
// soon as it is read; what the function throws ends the reading.
void ReadElements(ByteReader& reader, const TopKey& key,
                  const std::function<void(const JsonValue&, size_t)>& element);

}  // namespace hostpcb
