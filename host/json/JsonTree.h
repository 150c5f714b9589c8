// The host's tree of a parsed JSON value: what the description loader
// reads, and what the KiCad reader makes of a KiCad file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostpcb {

using json = nlohmann::json;

// A value of the description as the loader reads it. Its strings, keys and
// members lie in the JsonTree that holds it, so that reading an element
// allocates nothing once the tree has grown to the size of the largest one.
// An object's members keep the order of the text.
class JsonValue {
public:
    JsonValue() = default;
    // A value that stands in by its type alone.
    explicit JsonValue(json::value_t type) : type_(type) {}

    json::value_t type() const { return type_; }
    bool is_object() const { return type_ == json::value_t::object; }
    bool is_array() const { return type_ == json::value_t::array; }
    bool is_string() const { return type_ == json::value_t::string; }
    bool is_boolean() const { return type_ == json::value_t::boolean; }
    bool is_number() const {
        return type_ == json::value_t::number_integer || type_ == json::value_t::number_unsigned ||
               type_ == json::value_t::number_float;
    }

    bool Flag() const { return flag_; }
    // A number as a double, whatever its type.
    double Number() const {
        if (type_ == json::value_t::number_integer) return static_cast<double>(integer_);
        if (type_ == json::value_t::number_unsigned) return static_cast<double>(unsigned_);
        return float_;
    }
    int64_t Integer() const { return integer_; }
    uint64_t Unsigned() const { return unsigned_; }
    // A number as the detailed parser writes it back.
    std::string NumberText() const;
    std::string_view String() const { return {text_, size_}; }
    // The key of an object's member.
    std::string_view Key() const { return {key_, keySize_}; }

    // The members of an object or the elements of an array.
    size_t size() const { return is_object() || is_array() ? size_ : 0; }
    const JsonValue* begin() const { return is_object() || is_array() ? children_ : nullptr; }
    const JsonValue* end() const { return begin() + size(); }
    const JsonValue* Find(std::string_view key) const {
        for (const JsonValue& m : *this)
            if (m.Key() == key) return &m;
        return nullptr;
    }
    bool contains(std::string_view key) const { return Find(key) != nullptr; }
    const JsonValue& at(std::string_view key) const;
    const JsonValue& at(size_t i) const;

private:
    friend class JsonTree;

    json::value_t type_ = json::value_t::null;
    bool flag_ = false;
    uint32_t keySize_ = 0;
    // While the tree is built, texts and members are offsets into it.
    union {
        const char* key_ = nullptr;
        size_t keyAt_;
    };
    size_t size_ = 0;  // of the string, or the number of members or elements
    union {
        int64_t integer_ = 0;
        uint64_t unsigned_;
        double float_;
        const char* text_;
        const JsonValue* children_;
        size_t at_;
    };
};

// The values of one value of the description and their texts. Reused, it
// keeps its memory.
class JsonTree {
public:
    JsonTree() = default;
    // Finished, its values point into its own storage.
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;

    const JsonValue& Root() const { return values_.back(); }

    // Building, from the parse events.
    void Clear();
    void SetKey(std::string_view key);
    void Null() { Push(JsonValue(json::value_t::null)); }
    void Flag(bool v);
    void Integer(int64_t v);
    void Unsigned(uint64_t v);
    void Float(double v);
    void String(std::string_view s);
    void Open(json::value_t type);
    void Close();
    // Whether the last value closed or added was the whole tree.
    bool Whole() const { return open_.empty(); }
    // Makes the tree readable once it is whole.
    void Finish();

private:
    std::vector<JsonValue> values_;   // the finished ones: each container's members side by side
    std::vector<JsonValue> pending_;  // the values of the containers still open
    std::vector<size_t> open_;        // where each open container's members start in pending_
    std::string text_;                // strings and keys
    size_t keyAt_ = 0;
    size_t keySize_ = 0;
    bool hasKey_ = false;

    void Push(JsonValue v);
    // A value of `type` that `set` gives its content.
    template <typename Set>
    void PushScalar(json::value_t type, Set set);
};

// The value as a JSON document of its own, members in their order.
nlohmann::ordered_json ToJson(const JsonValue& value);

}  // namespace hostpcb
