/*
 * Builds a reply by asking for free space, writing into it and committing what was written, so
 * JSON is serialized straight into the blocks with no text in between. Starting a new text only
 * resets the counts; the blocks stay and are filled again in order, until the large ones are given
 * back.
 */
#include "deskrun_vestra/reply_text.hpp"

#include <algorithm>
#include <boost/json/serializer.hpp>
#include <cstring>

namespace deskrun {

void reply_text::start(std::size_t bound) {
    for (auto& b : blocks_) b.used = 0;
    current_ = 0;
    size_ = 0;
    bound_ = bound;
}

std::span<char> reply_text::room(std::size_t wanted) {
    // The inner min keeps the unsigned subtraction from wrapping should the size ever exceed the
    // bound.
    const std::size_t allowed = std::min(wanted, bound_ - std::min(bound_, size_));
    if (allowed == 0) return {};
    // Moves on only when the block is full; the next one may be left over from an earlier text,
    // otherwise it is added below.
    if (!blocks_.empty() && blocks_[current_].used == blocks_[current_].capacity) ++current_;
    if (current_ == blocks_.size()) {
        const std::size_t capacity =
            blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity * 2, kLargestBlock);
        blocks_.push_back({std::make_unique<char[]>(capacity), capacity, 0});
    }
    block& b = blocks_[current_];
    return {b.data.get() + b.used, std::min(allowed, b.capacity - b.used)};
}

void reply_text::commit(std::size_t n) {
    blocks_[current_].used += n;
    size_ += n;
}

bool reply_text::append(std::string_view text) {
    // The whole length is checked before the first copy, so the loop below always gets space and a
    // refused text leaves nothing behind.
    if (text.size() > bound_ - std::min(bound_, size_)) return false;
    while (!text.empty()) {
        const auto space = room(text.size());
        std::memcpy(space.data(), text.data(), space.size());
        commit(space.size());
        text.remove_prefix(space.size());
    }
    return true;
}

bool reply_text::append_json(const boost::json::value& value) {
    boost::json::serializer serializer;
    serializer.reset(&value);
    while (!serializer.done()) {
        const auto space = room(kLargestBlock);
        if (space.empty()) return false;
        commit(serializer.read(space.data(), space.size()).size());
    }
    return true;
}

void reply_text::assign(std::string_view text) {
    // The bound becomes the text's own length, so the append cannot be refused, but nothing more
    // fits until the next start.
    start(text.size());
    append(text);
}

std::span<const boost::asio::const_buffer> reply_text::buffers() {
    buffers_.clear();
    for (const auto& b : blocks_) {
        if (b.used != 0) buffers_.emplace_back(b.data.get(), b.used);
    }
    return buffers_;
}

std::string reply_text::str() const {
    std::string text;
    text.reserve(size_);
    for (const auto& b : blocks_) text.append(b.data.get(), b.used);
    return text;
}

std::size_t reply_text::capacity() const {
    std::size_t total = 0;
    for (const auto& b : blocks_) total += b.capacity;
    return total;
}

void reply_text::release_large() {
    // Also puts the current block back to 0, which must happen before the later blocks are
    // dropped.
    start(bound_);
    if (blocks_.size() <= 1) return;
    blocks_.resize(1);
    // Swapping with an empty vector gives the list's memory back, where clear() would keep it.
    std::vector<boost::asio::const_buffer>{}.swap(buffers_);
}

}  // namespace deskrun
