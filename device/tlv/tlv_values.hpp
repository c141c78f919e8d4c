#pragma once

// TLV values of fiscal documents: tag, length, value, as the fiscal storage keeps them. Each
// value knows its byte form and its plain text; the tag dictionary gives the readable text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vestra::tlv {

class AbstractTLV {
  public:
    AbstractTLV(const AbstractTLV&) = delete;
    AbstractTLV& operator=(const AbstractTLV&) = delete;

    // Length of the value in bytes; a structure or byte string above 65535 bytes is cut here,
    // and toBytes refuses to write it.
    virtual std::uint16_t getLength() const = 0;
    virtual std::vector<std::uint8_t> getValue() const = 0;
    // The formatter's text when the tag's dictionary row has one, else toString. LogicException
    // 11 for a tag the dictionary does not know.
    virtual std::string toPrintable() const;
    virtual ~AbstractTLV();
    // The plain text of the value; never fails.
    virtual std::string toString() const = 0;

    // The value of a number TLV (VLN, FVLN mantissa, fixed-width numbers), else nothing.
    virtual std::optional<std::uint64_t> number() const { return std::nullopt; }
    // Whether this is an Stlv (cheaper than a cast on every item of a document).
    bool isStructure() const { return structure_; }

    std::uint16_t getTag() const { return tag_; }
    std::int32_t getDepth() const { return depth_; }
    void setDepth(std::int32_t depth) { depth_ = depth; }
    std::string getValueString() const;

  protected:
    explicit AbstractTLV(std::uint16_t tag, bool structure = false)
        : tag_(tag), structure_(structure) {}

  private:
    std::uint16_t tag_;
    bool structure_ = false;
    std::int32_t depth_ = 0;
};

using TlvPtr = std::unique_ptr<AbstractTLV>;
using TlvList = std::vector<TlvPtr>;

class ByteArrayTLV : public AbstractTLV {
  public:
    ByteArrayTLV(std::uint16_t tag, std::vector<std::uint8_t> bytes)
        : AbstractTLV(tag), bytes_(std::move(bytes)) {}

    std::uint16_t getLength() const override { return static_cast<std::uint16_t>(bytes_.size()); }
    std::vector<std::uint8_t> getValue() const override { return bytes_; }
    // Upper-case hex pairs separated by one blank.
    std::string toString() const override;
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Text values are kept in cp866, the code page of fiscal documents. The constructors take
// cp866 bytes as they are; fromUtf8 converts.
class StringTLV : public AbstractTLV {
  public:
    StringTLV(std::uint16_t tag, std::string cp866) : AbstractTLV(tag), text_(std::move(cp866)) {}
    StringTLV(std::uint16_t tag, const char* data, std::size_t length)
        : AbstractTLV(tag), text_(data, length) {}

    // OutOfRangeException (-9) when the text has a character cp866 lacks: such a value would be
    // written with blanks in place of the characters.
    static std::unique_ptr<StringTLV> fromUtf8(std::uint16_t tag, std::string_view utf8);
    // fromUtf8 with the tag's normaliser applied to the converted text. A tag the dictionary
    // does not know is logged and left unnormalised.
    static std::unique_ptr<StringTLV> make_taginfo_tlv(std::uint16_t tag, std::string_view utf8);

    std::uint16_t getLength() const override { return static_cast<std::uint16_t>(text_.size()); }
    std::vector<std::uint8_t> getValue() const override;
    // The text in UTF-8.
    std::string toString() const override;
    const std::string& cp866() const { return text_; }

  private:
    std::string text_;
};

// A variable-length number: little-endian, as many bytes as it needs (at least one).
class VlnTlv : public AbstractTLV {
  public:
    VlnTlv(std::uint16_t tag, std::uint64_t value) : AbstractTLV(tag), value_(value) {}

    static std::uint16_t vlnLength(std::uint64_t value);
    std::uint16_t getLength() const override { return vlnLength(value_); }
    std::vector<std::uint8_t> getValue() const override;
    std::string toString() const override;
    std::optional<std::uint64_t> number() const override { return value_; }
    std::uint64_t value() const { return value_; }

  protected:
    std::uint64_t value_;
};

// A number with a decimal point: the point position byte, then the mantissa as a VLN.
class FvlnTLV : public VlnTlv {
  public:
    // A decimal text of digits with at most one ".": 1.500 gives mantissa 15 and point 1.
    // std::invalid_argument or std::out_of_range for anything else.
    FvlnTLV(std::uint16_t tag, std::string_view decimal);
    // The value in fixed notation with `digits` decimals, then as the text above.
    FvlnTLV(std::uint16_t tag, double value, int digits);
    FvlnTLV(std::uint16_t tag, std::uint64_t mantissa, std::uint8_t point);

    std::uint16_t getLength() const override;
    std::vector<std::uint8_t> getValue() const override;
    // Fixed notation with exactly `point` decimals.
    std::string toString() const override;
    std::uint64_t mantissa() const { return value_; }
    std::uint8_t point() const { return point_; }
    double decimal() const { return decimal_; }

  private:
    std::uint8_t point_ = 0;
    double decimal_ = 0;
};

class Stlv : public AbstractTLV {
  public:
    explicit Stlv(std::uint16_t tag) : AbstractTLV(tag, true) {}
    Stlv(std::uint16_t tag, TlvList children)
        : AbstractTLV(tag, true), children_(std::move(children)) {}

    void add(TlvPtr child) { children_.push_back(std::move(child)); }
    const TlvList& children() const { return children_; }

    std::uint16_t getLength() const override;
    std::vector<std::uint8_t> getValue() const override;
    // One line per child: a blank, the child's printable text; no final line feed.
    std::string toString() const override;

  private:
    TlvList children_;
};

template <class T>
class UintTLV : public AbstractTLV {
  public:
    UintTLV(std::uint16_t tag, T value) : AbstractTLV(tag), value_(value) {}

    std::uint16_t getLength() const override { return sizeof(T); }
    std::vector<std::uint8_t> getValue() const override {
        std::vector<std::uint8_t> bytes(sizeof(T));
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = static_cast<std::uint8_t>(value_ >> (8 * i));
        }
        return bytes;
    }
    std::string toString() const override { return std::to_string(value_); }
    std::optional<std::uint64_t> number() const override { return value_; }
    T value() const { return value_; }

  private:
    T value_;
};

extern template class UintTLV<std::uint8_t>;
extern template class UintTLV<std::uint16_t>;
extern template class UintTLV<std::uint32_t>;

// Seconds since 1970-01-01 00:00:00 UTC.
class UnixTimeTLV : public UintTLV<std::uint32_t> {
  public:
    UnixTimeTLV(std::uint16_t tag, std::uint32_t seconds) : UintTLV(tag, seconds) {}
    // "%d.%m.%Y %T" in UTC, whatever the host's time zone.
    std::string toString() const override;
};

// Tag, length (both little-endian u16), value. OutOfRangeException (-9) when a value is longer
// than the 16-bit length can say: its length would wrap and the bytes after it would be read as
// other TLVs.
std::vector<std::uint8_t> toBytes(const AbstractTLV& tlv);
void appendBytes(const AbstractTLV& tlv, std::vector<std::uint8_t>& out);

}  // namespace vestra::tlv
