#include "classic/rpc/json_finite.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cmath>
#include <vector>

namespace vestra {

namespace {

// Visits every value under `root` (itself included) without recursion: the depth of a document
// is the client's choice. The visitor answers false to stop the walk.
template <class Value, class Visit>
bool walk(Value& root, Visit visit) {
    std::vector<Value*> pending{&root};
    while (!pending.empty()) {
        Value* value = pending.back();
        pending.pop_back();
        if (!visit(*value)) return false;
        if (auto* array = value->if_array()) {
            for (auto& element : *array) pending.push_back(&element);
        } else if (auto* object = value->if_object()) {
            for (auto& member : *object) pending.push_back(&member.value());
        }
    }
    return true;
}

bool non_finite(const boost::json::value& value) {
    const auto* number = value.if_double();
    return number != nullptr && !std::isfinite(*number);
}

}  // namespace

bool holds_non_finite(const boost::json::value& value) {
    return !walk(value, [](const boost::json::value& v) { return !non_finite(v); });
}

void null_non_finite(boost::json::value& value) {
    walk(value, [](boost::json::value& v) {
        if (non_finite(v)) v = nullptr;
        return true;
    });
}

}  // namespace vestra
