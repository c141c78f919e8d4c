#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/json/value.hpp>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace deskrun {

// The text of one reply message as it is built, answer by answer, up to a bound on its length.
// It is kept in blocks that double in size (up to kLargestBlock), so it grows without copying
// what it holds and never takes much more memory than its length.
class reply_text {
  public:
    static constexpr std::size_t kFirstBlock = 4 * 1024;
    static constexpr std::size_t kLargestBlock = 1024 * 1024;

    // Empties the text and sets the bound of what append may add up to.
    void start(std::size_t bound);
    // Appends `text`; false, with nothing appended, when the text would pass the bound.
    bool append(std::string_view text);
    // Appends the compact JSON text of `value`; false when it would pass the bound, and then the
    // text ends with part of it.
    bool append_json(const boost::json::value& value);
    // Replaces the whole text with `text`, past the bound if need be: for the fixed and error
    // answers, which are short and always go out.
    void assign(std::string_view text);

    std::size_t size() const { return size_; }
    // The text as a list of buffers; valid until the next change.
    std::span<const boost::asio::const_buffer> buffers();
    std::string str() const;
    // Bytes the blocks hold; after release_large, at most kFirstBlock.
    std::size_t capacity() const;
    // Empties the text and gives back every block but the first: an idle session holds little.
    void release_large();

  private:
    struct block {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    // Free space at the end of the text, at most `wanted` bytes and within the bound, a block
    // added when the current one is full; empty at the bound. commit(n) makes its first n bytes
    // part of the text.
    std::span<char> room(std::size_t wanted);
    void commit(std::size_t n);

    std::vector<block> blocks_;
    // What buffers() answers, kept so that a reply allocates no list.
    std::vector<boost::asio::const_buffer> buffers_;
    // The block the text ends in; the blocks after it are empty.
    std::size_t current_ = 0;
    std::size_t size_ = 0;
    std::size_t bound_ = 0;
};

}  // namespace deskrun
