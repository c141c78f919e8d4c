// TLV tags: single tags built from the Tag* properties, the STLV tree built across calls, the
// sends into the fiscal document or the current item, and the decoding of TLV bytes.
#include <boost/json/serialize.hpp>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classic/classic_enums.hpp"
#include "classic/classic_interface_impl.hpp"
#include "classic/range_checks.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/tlv/cp866_text.hpp"
#include "device/tlv/tag_dictionary.hpp"
#include "device/tlv/tag_numbers.hpp"
#include "device/tlv/tlv_parser.hpp"
#include "device/tlv/tlv_text.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"

namespace vestra {
namespace {

// The 16-bit length field of a TLV says no more.
constexpr std::size_t kMaxTlvValue = 0xFFFF;
// Two bytes of tag number and two of length stand before each value; a nested tag costs its parent
// these four as well.
constexpr std::size_t kTlvHead = 4;

// The TagType for which makeTagFromProperties returns null, since a container is built by
// FNBeginSTLVTag instead.
constexpr std::int32_t kTypeStlv = 8;

constexpr const char* kNoStlv = "Call FNBeginSTLVTag first";
constexpr const char* kStlvByBegin = "Use FNBeginSTLVTag to add STLV";

// T sets the width on the wire. A value too large for it is refused, not cut: 256 as uint8_t would
// otherwise go out as 0.
template <class T>
tlv::TlvPtr uintTag(std::uint16_t tag, std::uint64_t value, std::string_view name) {
    if (value > std::numeric_limits<T>::max()) throwOutOfRange(name);
    return std::make_unique<tlv::UintTLV<T>>(tag, static_cast<T>(value));
}

// cp866 text that fits one TLV value; a character cp866 lacks would go out blank.
std::string cp866Value(std::string_view utf8, std::string_view name, std::size_t room) {
    // Room is measured after conversion, as cp866 spends one byte on a Cyrillic letter where UTF-8
    // spends two.
    std::optional<std::string> text = tlv::utf8ToCp866Checked(utf8);
    if (!text || text->size() > room) throwOutOfRange(name);
    return std::move(*text);
}

// The index of the node that holds nodes[index] as a child; index itself for the root.
std::size_t parentIndex(const std::vector<tlv::Stlv*>& nodes, std::size_t index) {
    // Only earlier nodes are searched: FNBeginSTLVTag appends a node after its parent, so a parent
    // has the smaller index.
    for (std::size_t j = 0; j < index; ++j) {
        for (const tlv::TlvPtr& child : nodes[j]->children()) {
            if (child.get() == nodes[index]) return j;
        }
    }
    return index;
}

// Refuses a child of `added` bytes (head included) under nodes[index] when it would push that
// node or any node above it past the length field; the tree is left as it is.
void checkRoom(const std::vector<tlv::Stlv*>& nodes, std::size_t index, std::size_t added) {
    // Each ancestor grows by the same number of bytes, as the heads have a fixed size, so one
    // `added` serves the whole climb. A node of 65,530 bytes has room for 5 more but not for 6.
    // The climb ends at the root, which parentIndex gives as its own parent.
    for (;;) {
        if (std::size_t{nodes[index]->getLength()} + added > kMaxTlvValue) throwOutOfRange("TagID");
        const std::size_t parent = parentIndex(nodes, index);
        if (parent == index) return;
        index = parent;
    }
}

// A product code of marked goods: tag 1162 whose value starts with one of their marking types
// (big-endian).
bool isMarkedItemTlv(const std::vector<std::uint8_t>& bytes) {
    // Four bytes of head plus the two of the marking type; anything shorter cannot be read below.
    if (bytes.size() < 6) return false;
    // The tag number is little-endian, unlike the type after it: 1162 is 0x048A and arrives as 8A
    // 04.
    if ((bytes[0] | (bytes[1] << 8)) != tlv::tag::kProductCode) return false;
    const unsigned type = (unsigned{bytes[4]} << 8) | bytes[5];
    return type == 0x444D || type == 0x5246 || type == 0xC514 || type == 0xC51E;
}

}  // namespace

// TagType decides which value property is read; the others are ignored. The result is null for
// type 8 alone, and callers must handle that before using it.
std::unique_ptr<tlv::AbstractTLV> classic_interface::Impl::makeTagFromProperties() {
    const std::uint16_t tag = asUint16(TagNumber);
    const std::int32_t type = checkDigit(TagType.get(), TagType.name());
    switch (type) {
        case 0:
            return uintTag<std::uint8_t>(tag, TagValueInt.get(), TagValueInt.name());
        case 1:
            return uintTag<std::uint16_t>(tag, TagValueInt.get(), TagValueInt.name());
        case 2:
            return uintTag<std::uint32_t>(tag, TagValueInt.get(), TagValueInt.name());
        case 3:
            return std::make_unique<tlv::VlnTlv>(tag, TagValueInt.get());
        case 4:
            // Sent as an integer count of millionths together with the position of the decimal
            // point, so 1.5 becomes 1,500,000.
            return std::make_unique<tlv::FvlnTLV>(
                tag, checkMillionths(TagValueFVLN.get(), TagValueFVLN.name()), kMillionthsPoint);
        case 5: {
            const std::int32_t width = TagValueLength.get();
            if (width != 1 && width != 4) {
                throwOutOfRange("TagValueLength for ttBitMask must be 1 or 4");
            }
            const double max = width == 1 ? 255.0 : 4294967295.0;
            const double value = checkRange(TagValueFVLN.get(), 0, max, TagValueFVLN.name());
            // The cast follows the range check because converting a double that does not fit the
            // integer is undefined. A fraction is dropped: 5.7 gives mask 5.
            const auto mask = static_cast<std::uint64_t>(value);
            if (width == 1) return uintTag<std::uint8_t>(tag, mask, TagValueFVLN.name());
            return uintTag<std::uint32_t>(tag, mask, TagValueFVLN.name());
        }
        case 6: {
            const std::int64_t seconds = TagValueDateTime.get();
            // Checked at 64 bits, before the narrowing that would turn 4,294,967,296 into 0.
            if (seconds < 0 || seconds > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
                throwOutOfRange(TagValueDateTime.name());
            }
            return std::make_unique<tlv::UnixTimeTLV>(tag, static_cast<std::uint32_t>(seconds));
        }
        case 7: {
            const std::string text = TagValueStr.get();
            // Checked first so that the property, not the tag, is named.
            cp866Value(text, TagValueStr.name(), kMaxTlvValue);
            return tlv::StringTLV::make_taginfo_tlv(tag, text);
        }
        case kTypeStlv:
            logger->warn("unknown tag type...");
            return nullptr;
        // Other types that checkDigit lets through carry raw bytes. In hex mode "0A0B" gives two
        // bytes, otherwise its four characters are sent as they are.
        default: {
            const std::string raw = TagValueBin.get();
            std::vector<std::uint8_t> bytes =
                BinaryConversion.get() == vestra::BinaryConversion::BINARY_CONVERSION_HEX
                    ? hexToBytes(raw)
                    : std::vector<std::uint8_t>(raw.begin(), raw.end());
            if (bytes.size() > kMaxTlvValue) throwOutOfRange(TagValueBin.name());
            return std::make_unique<tlv::ByteArrayTLV>(tag, std::move(bytes));
        }
    }
}

// stlvContainers holds plain pointers into the tree that stlvRoot owns, so the two must be dropped
// together.
void classic_interface::Impl::discardStlv() {
    stlvContainers.clear();
    stlvRoot.reset();
}

// The first call makes the root with id 0; later ones hang a new container under the one TagID
// names. TagID then becomes the new id, so successive calls nest deeper unless the client sets
// TagID back.
void classic_interface::Impl::FNBeginSTLVTag() {
    const std::uint16_t tag = asUint16(TagNumber);
    if (!stlvRoot) {
        stlvRoot = std::make_unique<tlv::Stlv>(tag);
        stlvContainers.assign(1, stlvRoot.get());
    } else {
        const std::int32_t id = TagID.get();
        if (id < 0 || static_cast<std::size_t>(id) >= stlvContainers.size()) {
            throwOutOfRange(TagID.name());
        }
        // A new container is still empty and adds only its head.
        checkRoom(stlvContainers, static_cast<std::size_t>(id), kTlvHead);
        // Reserved before the tree changes, so the push_back below cannot fail and leave a node in
        // the tree that has no id.
        stlvContainers.reserve(stlvContainers.size() + 1);
        auto node = std::make_unique<tlv::Stlv>(tag);
        tlv::Stlv* added = node.get();
        stlvContainers[static_cast<std::size_t>(id)]->add(std::move(node));
        stlvContainers.push_back(added);
    }
    TagID.set(static_cast<std::int32_t>(stlvContainers.size() - 1));
}

void classic_interface::Impl::FNAddTag() {
    if (!stlvRoot) throw BadCommandResultException(result::kUnknownError, kNoStlv);
    const std::int32_t id = TagID.get();
    if (id < 0 || static_cast<std::size_t>(id) >= stlvContainers.size()) {
        throwOutOfRange(TagID.name());
    }
    // Must come before makeTagFromProperties, whose null result for this type would be
    // dereferenced below.
    if (checkDigit(TagType.get(), TagType.name()) == kTypeStlv) {
        throw BadCommandResultException(result::kUnknownError, kStlvByBegin);
    }
    tlv::TlvPtr tag = makeTagFromProperties();
    // Checked up to the root before the tag is attached, so a refusal leaves the tree usable.
    // TagID stays unchanged, and further tags go to the same container.
    checkRoom(stlvContainers, static_cast<std::size_t>(id), kTlvHead + tag->getLength());
    stlvContainers[static_cast<std::size_t>(id)]->add(std::move(tag));
}

void classic_interface::Impl::FNSendSTLVTag() {
    if (!stlvRoot) throw BadCommandResultException(result::kUnknownError, kNoStlv);
    TLVData.set(tlv::toBytes(*stlvRoot));
    // The tree is gone even if the send is refused, but TLVData keeps the bytes and FNSendTLV can
    // send them again.
    discardStlv();
    FNSendTLV();
}

void classic_interface::Impl::FNSendSTLVTagOperation() {
    if (!stlvRoot) throw BadCommandResultException(result::kUnknownError, kNoStlv);
    TLVData.set(tlv::toBytes(*stlvRoot));
    discardStlv();
    FNSendTLVOperation();
}

void classic_interface::Impl::FNSendTLV() {
    checkResult(device->getNative().fsDocTLVWrite(TLVData.get()));
}

void classic_interface::Impl::FNSendTLVOperation() {
    const ClassicBytes bytes = TLVData.get();
    checkResult(device->getNative().fsOperationTLVWrite(bytes));
    // Assigned after each accepted send, so raw TLV bytes of another kind sent after a product
    // code clear the mark.
    markedItemTagSent = isMarkedItemTlv(bytes);
}

void classic_interface::Impl::FNSendTag() {
    const tlv::TlvPtr tag = makeTagFromProperties();
    // An STLV has no value of its own here: an empty FF0C would only confuse the document.
    if (!tag) throw BadCommandResultException(result::kUnknownError, kStlvByBegin);
    checkResult(device->getNative().fsDocTLVWrite(tlv::toBytes(*tag)));
}

void classic_interface::Impl::FNSendTagOperation() {
    const tlv::TlvPtr tag = makeTagFromProperties();
    if (!tag) throw BadCommandResultException(result::kUnknownError, kStlvByBegin);
    const std::vector<std::uint8_t> bytes = tlv::toBytes(*tag);
    checkResult(device->getNative().fsOperationTLVWrite(bytes));
    // Unlike FNSendTLVOperation, other tags leave the mark alone, so a client may send more item
    // tags after the product code.
    if (TagNumber.get() == tlv::tag::kProductCode) markedItemTagSent = isMarkedItemTlv(bytes);
}

void classic_interface::Impl::GetTagAsTLV() {
    // An open tree takes precedence: it is returned and closed, and the Tag* properties are not
    // read.
    if (stlvRoot) {
        TLVData.set(tlv::toBytes(*stlvRoot));
        discardStlv();
        return;
    }
    const tlv::TlvPtr tag = makeTagFromProperties();
    // Type 8 with no open tree gives empty bytes here instead of the error that FNSendTag throws.
    TLVData.set(tag ? tlv::toBytes(*tag) : ClassicBytes{});
}

void classic_interface::Impl::FNSendUserAttribute() {
    // Both heads are set aside first, leaving 65,527 bytes for the two texts; a name of 27 bytes
    // leaves 65,500 for the value.
    const std::string name =
        cp866Value(UserAttributeName.get(), UserAttributeName.name(), kMaxTlvValue - 2 * kTlvHead);
    const std::string value = cp866Value(UserAttributeValue.get(), UserAttributeValue.name(),
                                         kMaxTlvValue - 2 * kTlvHead - name.size());
    tlv::Stlv attribute(tlv::tag::kUserAttribute);
    // StringTLV is given text already in cp866, whereas make_taginfo_tlv above gets the property's
    // text unconverted.
    attribute.add(std::make_unique<tlv::StringTLV>(tlv::tag::kUserAttributeName, name));
    attribute.add(std::make_unique<tlv::StringTLV>(tlv::tag::kUserAttributeValue, value));
    TLVData.set(tlv::toBytes(attribute));
    FNSendTLV();
}

void classic_interface::Impl::DecodeTLVData() {
    const ClassicBytes bytes = TLVData.get();
    const tlv::TlvList list = tlv::parseTlv(bytes.data(), bytes.size(), 1, tlv::getTagInfo);
    // Throws before StringForPrinting is touched, so its earlier text stays.
    if (list.empty())
        throw BadCommandResultException(result::kUnknownError, "Unable to parse TLVData");
    // Format 1 gives JSON and any other value plain text; ShowTagNumber affects only the latter.
    // The result replaces the text that FNOperation and FNCloseCheckEx read from the same
    // property.
    StringForPrinting.set(tlvOutputFormat == 1 ? boost::json::serialize(tlv::tlvListToJson(list))
                                               : tlv::tlvListToString(list, ShowTagNumber.get()));
}

}  // namespace vestra
