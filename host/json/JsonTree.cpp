/*
 * Builds a JsonTree from parse events and reads it back. Values wait in pending_ until a Close
 * moves a container's members to the end of values_ as one side-by-side run. The outermost value
 * lands last, so Root() is values_.back(). Strings and keys are kept as offsets into text_ until
 * Finish turns them into pointers, so Finish must come after the last Close and before anything is
 * read.
 */
#include "JsonTree.h"

#include <stdexcept>

namespace hostpcb {

std::string JsonValue::NumberText() const {
    // Each type is written back through nlohmann::json's dump, so integers come out exact.
    if (type_ == json::value_t::number_integer) return json(integer_).dump();
    if (type_ == json::value_t::number_unsigned) return json(unsigned_).dump();
    return json(float_).dump();
}

const JsonValue& JsonValue::at(std::string_view key) const {
    const JsonValue* v = Find(key);
    // Find walks the members in order, so with duplicate keys the first one wins.
    if (!v) throw std::out_of_range("no key " + std::string(key));
    return *v;
}

const JsonValue& JsonValue::at(size_t i) const {
    // size() is 0 for anything but a container, so any index on a scalar throws.
    if (i >= size()) throw std::out_of_range("no element " + std::to_string(i));
    return children_[i];
}

void JsonTree::Clear() {
    values_.clear();
    pending_.clear();
    open_.clear();
    text_.clear();
    hasKey_ = false;
}

void JsonTree::SetKey(std::string_view key) {
    // Stored as an offset because later appends may reallocate text_. The next pushed value takes
    // the key.
    keyAt_ = text_.size();
    keySize_ = key.size();
    hasKey_ = true;
    text_ += key;
}

template <typename Set>
void JsonTree::PushScalar(json::value_t type, Set set) {
    JsonValue j(type);
    set(j);
    Push(j);
}

void JsonTree::Flag(bool v) { PushScalar(json::value_t::boolean, [v](JsonValue& j) { j.flag_ = v; }); }
void JsonTree::Integer(int64_t v) { PushScalar(json::value_t::number_integer, [v](JsonValue& j) { j.integer_ = v; }); }
void JsonTree::Unsigned(uint64_t v) { PushScalar(json::value_t::number_unsigned, [v](JsonValue& j) { j.unsigned_ = v; }); }
void JsonTree::Float(double v) { PushScalar(json::value_t::number_float, [v](JsonValue& j) { j.float_ = v; }); }

void JsonTree::String(std::string_view s) {
    JsonValue j(json::value_t::string);
    j.at_ = text_.size();
    j.size_ = s.size();
    text_ += s;
    Push(j);
}

void JsonTree::Open(json::value_t type) {
    Push(JsonValue(type));
    // The index just past the container is where its members start in pending_.
    open_.push_back(pending_.size());
}

// The container's members move, side by side, to the finished values.
void JsonTree::Close() {
    // For [[1]], two Opens and a 1 leave pending_ as [A,B,1]. The first Close moves 1, with B.at_
    // 0. The second moves B, with A.at_ 1, then A itself, so values_ ends as [1,B,A].
    const size_t first = open_.back();
    open_.pop_back();
    JsonValue& container = pending_[first - 1];
    container.at_ = values_.size();
    container.size_ = pending_.size() - first;
    values_.insert(values_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(first), pending_.end());
    pending_.resize(first);
    if (open_.empty()) {
        values_.push_back(pending_.back());
        pending_.pop_back();
    }
}

void JsonTree::Push(JsonValue v) {
    if (hasKey_) {
        v.keyAt_ = keyAt_;
        v.keySize_ = static_cast<uint32_t>(keySize_);
        hasKey_ = false;
    } else {
        // With keySize_ 0, Finish gives this value an empty Key().
        v.keyAt_ = 0;
    }
    // A scalar outside any container is finished at once. Containers wait in pending_ even at the
    // top level.
    if (open_.empty() && !v.is_object() && !v.is_array())
        values_.push_back(v);
    else
        pending_.push_back(v);
}

// Offsets become pointers, now that nothing moves any more.
void JsonTree::Finish() {
    for (JsonValue& v : values_) {
        v.key_ = text_.data() + v.keyAt_;
        if (v.is_string())
            v.text_ = text_.data() + v.at_;
        else if (v.is_object() || v.is_array())
            v.children_ = values_.data() + v.at_;
    }
}

nlohmann::ordered_json ToJson(const JsonValue& value) {
    switch (value.type()) {
    case json::value_t::object: {
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        for (const JsonValue& m : value) o[std::string(m.Key())] = ToJson(m);
        return o;
    }
    case json::value_t::array: {
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        for (const JsonValue& e : value) a.push_back(ToJson(e));
        return a;
    }
    case json::value_t::string: return std::string(value.String());
    case json::value_t::boolean: return value.Flag();
    case json::value_t::number_integer: return value.Integer();
    case json::value_t::number_unsigned: return value.Unsigned();
    case json::value_t::number_float: return value.Number();
    default: return nullptr;
    }
}

}  // namespace hostpcb
