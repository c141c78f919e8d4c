#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vestra {

// Width rule of fixed-size text fields: written texts are zero-padded up to `min` and cut at
// `max`; read texts always take exactly `min` bytes.
struct StringSize {
    // Throws OutOfRangeException (-9) when max < min.
    StringSize(std::size_t min, std::size_t max);
    // A field of exactly n bytes.
    // Implicit on purpose: setStringSize(40) reads as "a 40-byte field".
    StringSize(std::size_t n);

    std::size_t min;
    std::size_t max;
};

// The one buffer between commands and framing protocols: requests are written at the end
// position, answers are read from the read position. Integers are little-endian; the stream
// itself knows no types or encodings.
//
// Invariant: readPosition() <= endPosition() <= buffer().size(). Every failing operation throws
// and leaves the stream as it was. Not thread-safe: a stream belongs to one command execution.
class ByteStream {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // Owns `capacity` zero bytes; read = end = capacity, so reset() before writing a request.
    explicit ByteStream(std::size_t capacity);
    // Works over the caller's vector, which must outlive the stream; read = end = its size.
    explicit ByteStream(Bytes& outside);

    ByteStream(const ByteStream& other);
    ByteStream(ByteStream&& other) noexcept;
    ByteStream& operator=(const ByteStream& other);
    ByteStream& operator=(ByteStream&& other) noexcept;
    ~ByteStream();

    Bytes& buffer() { return *data_; }
    const Bytes& buffer() const { return *data_; }
    std::size_t readPosition() const { return readPos_; }
    std::size_t endPosition() const { return endPos_; }
    std::size_t minStringSize() const { return stringSize_.min; }
    std::size_t maxStringSize() const { return stringSize_.max; }
    // Bytes between the read and the end position.
    std::size_t available() const { return endPos_ - readPos_; }

    // Throws Exception (-11) when p is beyond the end position.
    void setReadPosition(std::size_t p);
    // Throws Exception (-11) when p is before the read position. A p beyond the vector's size
    // grows the vector with zero bytes, so the end never points past the storage.
    void setEndPosition(std::size_t p);
    void setStringSize(StringSize size);
    // Positions and string size to zero; `clear` also zeroes the bytes (the vector keeps its size).
    void reset(bool clear = false);

    // Appends at the end position, growing the vector to exactly end + n when it is shorter.
    void write(const void* data, std::size_t n);
    void write(const Bytes& bytes);
    // The low `width` bytes (1..8) of value, least significant first.
    void writeUint(std::uint64_t value, std::size_t width);
    // A fixed-width text field under the current string size (see StringSize).
    void writeString(std::string_view text);

    // Throws OutOfRangeException (-9) when fewer than n bytes are left; nothing is consumed then.
    void read(void* target, std::size_t n);
    // One byte, zero-extended.
    void read(std::int32_t& target);
    // `width` bytes (1..8), least significant first, into a zero-initialised value.
    std::uint64_t readUint(std::size_t width) {
        if (width - 1 >= 8 || available() < width) {
            return readUintChecked(width);
        }
        const std::uint8_t* bytes = data_->data() + readPos_;
        std::uint64_t value = 0;
        for (std::size_t i = width; i-- > 0;) {
            value = (value << 8) | bytes[i];
        }
        readPos_ += width;
        return value;
    }
    // Replaces the first min-string-size bytes of `bytes`, growing it to that size when shorter.
    void readBytes(Bytes& bytes);
    // A field of exactly min-string-size bytes; the text stops at the first zero byte.
    // Throws Exception (-11) when the field passes the end position.
    void readString(std::string& text);

  private:
    // readUint's checks, which throw, out of line.
    std::uint64_t readUintChecked(std::size_t width);
    // Moves the end position n bytes on, growing the buffer with zeros where needed, and
    // returns where those n bytes go.
    std::uint8_t* extend(std::size_t n);

    Bytes own_;
    Bytes* data_;
    std::size_t readPos_ = 0;
    StringSize stringSize_{0, 0};
    std::size_t endPos_ = 0;
};

// Sets bit n of a byte array, most significant bit of byte 0 first. The caller sizes the array.
void setBit(std::uint8_t* bytes, std::size_t n);
// b with its 8 bits in reverse order.
std::uint8_t reverseBits(std::uint8_t b);

}  // namespace vestra
