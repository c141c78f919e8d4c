#include "classic/rpc/json_finite.hpp"

#include <array>
#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vestra {

namespace {

// The values a walk has still to visit, in no set order: on the stack while they are as few as in
// most calls, so that the walk of a call allocates nothing.
template <class Value>
class pending_values {
  public:
    bool empty() const { return near_count_ == 0 && far_.empty(); }
    void push(Value* value) {
        if (near_count_ < near_.size()) {
            near_[near_count_++] = value;
        } else {
            far_.push_back(value);
        }
    }
    Value* pop() {
        if (far_.empty()) return near_[--near_count_];
        Value* value = far_.back();
        far_.pop_back();
        return value;
    }

  private:
    std::array<Value*, 32> near_;
    std::size_t near_count_ = 0;
    std::vector<Value*> far_;
};

// Visits every value under `root` (itself included) without recursion: the depth of a document
// is the client's choice. The visitor answers false to stop the walk.
template <class Value, class Visit>
bool walk(Value& root, Visit visit) {
    pending_values<Value> pending;
    pending.push(&root);
    while (!pending.empty()) {
        Value* value = pending.pop();
        if (!visit(*value)) return false;
        if (auto* array = value->if_array()) {
            for (auto& element : *array) pending.push(&element);
        } else if (auto* object = value->if_object()) {
            for (auto& member : *object) pending.push(&member.value());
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
