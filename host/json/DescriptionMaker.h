// A board description made value by value as the loader asks for it, each
// element of an array built into a tree of its own and handed over, so that
// no reading holds the whole description at once.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "JsonTree.h"

namespace hostpcb {

// A fault of what the description is made from; the message is whole
// ("board.kicad_pcb:12:5: what is wrong").
struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class DescriptionMaker {
public:
    virtual ~DescriptionMaker() = default;

    // The document's keys and the types of their values, in its order.
    virtual std::vector<std::pair<std::string, json::value_t>> Keys() const = 0;
    // The value of a key that is no array, whole, into `tree`.
    virtual void Value(const std::string& key, JsonTree& tree) = 0;
    // The elements of a key's array, each handed over with its index as
    // soon as it is made. The loader asks for each key once.
    virtual void Elements(const std::string& key, const std::function<void(const JsonValue&, size_t)>& each) = 0;
};

}  // namespace hostpcb
