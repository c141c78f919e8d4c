/*
 * Keeps a byte buffer with a read and an end position, over the stream's own vector or the
 * caller's. data_ points at the vector in use, so reading and writing work alike for both, while
 * copies and moves must work out where it points next. Writes go through extend(), which grows the
 * vector and moves the end; reads compare the bytes left with the bytes wanted before they consume
 * anything. Because the read position may not pass the end, moving both forward takes the end
 * first, and moving both back takes the read position first.
 */
#include "protocol/byte_stream.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "linkwork/hot_path.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

constexpr const char* kPositionError = "ByteStream data position > command end position";
constexpr const char* kShortData = "ByteStream logical data size < buffer for output";

[[noreturn]] void throwPositionError() { throw Exception(result::kProtocolError, kPositionError); }

// Most of what a command writes and reads is a byte or a field of a few bytes: those are copied
// in place, without a call into the C library.
constexpr std::size_t kInlineCopy = 8;

void copyBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    if (n > kInlineCopy) {
        std::memcpy(to, from, n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        to[i] = from[i];
    }
}

// Eight bytes fill a uint64_t; a ninth would make writeUint() shift by 64 bits, which is
// undefined.
void checkWidth(std::size_t width) {
    if (width < 1 || width > 8) {
        throw OutOfRangeException("integer field width must be 1 to 8 bytes");
    }
}

}  // namespace

StringSize::StringSize(std::size_t min, std::size_t max) : min(min), max(max) {
    if (max < min) {
        throw OutOfRangeException("min string size must be less then max string size");
    }
}

StringSize::StringSize(std::size_t n) : min(n), max(n) {}

ByteStream::ByteStream(std::size_t capacity)
    : own_(capacity, 0), data_(&own_), readPos_(capacity), endPos_(capacity) {}

// Nothing is available at first; setReadPosition(0) makes the caller's bytes readable, while
// reset() would move the end to 0 as well.
ByteStream::ByteStream(Bytes& outside)
    : data_(&outside), readPos_(outside.size()), endPos_(outside.size()) {}

// A copy or move of a stream over its own vector must point at the new object's vector; one
// over an outside vector keeps sharing that vector.
ByteStream::ByteStream(const ByteStream& other)
    : own_(other.own_),
      data_(other.data_ == &other.own_ ? &own_ : other.data_),
      readPos_(other.readPos_),
      stringSize_(other.stringSize_),
      endPos_(other.endPos_) {}

// Moving own_ changes its contents but not its address, so the comparison with &other.own_ still
// tells whose vector was in use.
ByteStream::ByteStream(ByteStream&& other) noexcept
    : own_(std::move(other.own_)),
      data_(other.data_ == &other.own_ ? &own_ : other.data_),
      readPos_(other.readPos_),
      stringSize_(other.stringSize_),
      endPos_(other.endPos_) {
    // Leaves the source an empty stream over its own vector, so it keeps the invariant and no
    // longer shares an outside one.
    other.data_ = &other.own_;
    other.own_.clear();
    other.readPos_ = other.endPos_ = 0;
    other.stringSize_ = StringSize(0, 0);
}

ByteStream& ByteStream::operator=(const ByteStream& other) {
    if (this != &other) {
        // Copying may throw on allocation, so it happens aside; the move that follows cannot
        // throw, and a failed copy leaves this stream unchanged.
        ByteStream copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ByteStream& ByteStream::operator=(ByteStream&& other) noexcept {
    if (this != &other) {
        const bool otherOwns = other.data_ == &other.own_;
        own_ = std::move(other.own_);
        // Only the pointer changes: an outside vector this stream worked over until now keeps its
        // bytes.
        data_ = otherOwns ? &own_ : other.data_;
        readPos_ = other.readPos_;
        stringSize_ = other.stringSize_;
        endPos_ = other.endPos_;
        other.data_ = &other.own_;
        other.own_.clear();
        other.readPos_ = other.endPos_ = 0;
        other.stringSize_ = StringSize(0, 0);
    }
    return *this;
}

ByteStream::~ByteStream() = default;

VESTRA_HOT void ByteStream::setReadPosition(std::size_t p) {
    if (p > endPos_) {
        throwPositionError();
    }
    readPos_ = p;
}

VESTRA_HOT void ByteStream::setEndPosition(std::size_t p) {
    if (p < readPos_) {
        throwPositionError();
    }
    // Grows before the end moves, so a failed allocation leaves the position as it was.
    if (p > data_->size()) {
        data_->resize(p, 0);
    }
    endPos_ = p;
}

void ByteStream::setStringSize(StringSize size) { stringSize_ = size; }

VESTRA_HOT void ByteStream::reset(bool clear) {
    readPos_ = 0;
    stringSize_ = StringSize(0, 0);
    endPos_ = 0;
    // Without clear the old bytes stay in the vector, and a later setEndPosition() within its size
    // brings them back into view.
    if (clear) {
        std::fill(data_->begin(), data_->end(), std::uint8_t{0});
    }
}

VESTRA_HOT std::uint8_t* ByteStream::extend(std::size_t n) {
    const std::size_t newEnd = endPos_ + n;
    if (newEnd < readPos_) {
        throwPositionError();
    }
    if (data_->size() < newEnd) {
        data_->resize(newEnd, 0);
    }
    // Taken after the resize, which may move the storage; the pointer holds only until the vector
    // grows again.
    std::uint8_t* const at = data_->data() + endPos_;
    endPos_ = newEnd;
    return at;
}

VESTRA_HOT void ByteStream::write(const void* data, std::size_t n) {
    // Lets an empty vector through, whose data() may be null.
    if (n == 0) {
        return;
    }
    // The source must not lie in this stream's own buffer, since extend() may move that storage
    // before the copy.
    copyBytes(extend(n), static_cast<const std::uint8_t*>(data), n);
}

void ByteStream::write(const Bytes& bytes) { write(bytes.data(), bytes.size()); }

// Bytes above the width are dropped: 0x12345 with width 2 appends 0x45, 0x23.
VESTRA_HOT void ByteStream::writeUint(std::uint64_t value, std::size_t width) {
    checkWidth(width);
    std::uint8_t* const at = extend(width);
    for (std::size_t i = 0; i < width; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// With a size of 5, "abc" becomes abc and two zero bytes, and "abcdefg" becomes abcde. After
// reset() both limits are 0 and nothing is written, so setStringSize() must come first.
void ByteStream::writeString(std::string_view text) {
    const std::size_t taken = std::min(text.size(), stringSize_.max);
    const std::size_t padding = text.size() < stringSize_.min ? stringSize_.min - text.size() : 0;
    // Written whole up front so that a failure cannot leave half a field behind.
    Bytes field(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(taken));
    field.resize(taken + padding, 0);
    write(field);
}

VESTRA_HOT void ByteStream::read(void* target, std::size_t n) {
    if (n == 0) {
        return;
    }
    if (available() < n) {
        throw OutOfRangeException(kShortData);
    }
    copyBytes(static_cast<std::uint8_t*>(target), data_->data() + readPos_, n);
    readPos_ += n;
}

// Reads into a local byte first, so a read that throws leaves the target untouched.
VESTRA_HOT void ByteStream::read(std::int32_t& target) {
    std::uint8_t byte = 0;
    read(&byte, 1);
    target = byte;
}

// readUint() comes here when its combined test fails; there width - 1 wraps for width 0, so one
// comparison catches both bad ends. One of the checks below then throws the error that fits.
std::uint64_t ByteStream::readUintChecked(std::size_t width) {
    checkWidth(width);
    if (available() < width) {
        throw OutOfRangeException(kShortData);
    }
    return readUint(width);
}

void ByteStream::readBytes(Bytes& bytes) {
    const std::size_t n = stringSize_.min;
    // Checked before the resize, so a refused read leaves the caller's vector alone too.
    if (available() < n) {
        throw OutOfRangeException(kShortData);
    }
    if (bytes.size() < n) {
        bytes.resize(n, 0);
    }
    read(bytes.data(), n);
}

void ByteStream::readString(std::string& text) {
    const std::size_t n = stringSize_.min;
    if (available() < n) {
        throwPositionError();
    }
    const auto* first = reinterpret_cast<const char*>(data_->data() + readPos_);
    // The whole field is consumed whatever the text's length: ab and three zero bytes in a field
    // of 5 give "ab" and move the position by 5. It moves after the assignment, which may throw.
    text.assign(first, std::find(first, first + n, '\0'));
    readPos_ += n;
}

// Bit 10 is in byte 1 with mask 0x80 >> 2 = 0x20. Other bits keep their values, so the array
// should start zeroed.
void setBit(std::uint8_t* bytes, std::size_t n) {
    bytes[n / 8] |= static_cast<std::uint8_t>(0x80u >> (n % 8));
}

namespace {

// Bit 0 goes to bit 7, bit 1 to bit 6 and so on: 0x13 (00010011) becomes 0xC8 (11001000).
constexpr std::array<std::uint8_t, 256> makeReversedBytes() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (b & (1u << bit)) {
                reversed |= 0x80u >> bit;
            }
        }
        table[b] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kReversedBytes = makeReversedBytes();

}  // namespace

std::uint8_t reverseBits(std::uint8_t b) { return kReversedBytes[b]; }

}  // namespace vestra
