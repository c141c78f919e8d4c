// Tags built from the Tag properties and STLV trees built across calls, read back as bytes with
// GetTagAsTLV and decoded with DecodeTLVData. None of it reaches a device.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "classic/classic_enums.hpp"
#include "classic/classic_interface.hpp"
#include "classic/classic_interface_impl.hpp"
#include "tests/classic/tlv/tlv_bench.hpp"

namespace vestra {
namespace tlv_builder_test {

using test::Bytes;
using test::bytesOf;
using test::concat;
using test::le;
using test::tlvBytes;

// TagValueInt is unsigned, so -1 reaches it as 64 set bits: too large for a byte, but valid for
// the variable-length type, which sends it as eight 0xFF bytes.
constexpr std::uint64_t kMinusOne = std::numeric_limits<std::uint64_t>::max();

// One tag from the properties: its type, its value setter, and the bytes or the failure.
struct TagCase {
    const char* name;
    std::int32_t number;
    std::int32_t type;
    std::function<void(classic_interface&)> value;
    int result;
    Bytes bytes;  // the whole TLV on success
    // Compared only when the call fails, so successful cases leave it null.
    const char* description;
};

TEST(TlvBuilder, EachTypeGivesItsBytesOrNamesTheBadProperty) {
    // Serves the types byte, word, dword and the variable-length number. The first three have a
    // fixed width and refuse a larger value. The last drops the high zero bytes but keeps at least
    // one byte: 0x1234 gives 34 12, and 0 gives 00.
    const auto intValue = [](std::uint64_t v) {
        // The value is captured by copy because the returned function runs later, when the
        // argument of this helper no longer exists.
        return [v](classic_interface& ci) { ci.Set_TagValueInt(v); };
    };
    // The first byte of the result is the number of decimals, 6, and the rest is the value in
    // millionths with its high zero bytes dropped: 1.5 becomes 1500000, or 0x16E360, sent as 60 E3
    // 16.
    const auto fvln = [](double v) {
        return [v](classic_interface& ci) { ci.Set_TagValueFVLN(v); };
    };
    // A bit mask takes its value from TagValueFVLN, cut to a whole number, so 3.9 gives 3.
    // TagValueLength sets the width, and only 1 and 4 are accepted.
    const auto mask = [](std::int32_t width, double v) {
        return [width, v](classic_interface& ci) {
            ci.Set_TagValueLength(width);
            ci.Set_TagValueFVLN(v);
            ci.Set_TagValueInt(77);  // plays no part
        };
    };
    // The time goes out as an unsigned 32-bit count of seconds, so both -1 and 2^32 are refused.
    const auto seconds = [](std::int64_t v) {
        return [v](classic_interface& ci) { ci.Set_TagValueDateTime(v); };
    };
    const auto text = [](std::string v) {
        return [v](classic_interface& ci) { ci.Set_TagValueStr(v); };
    };
    // In hex mode characters that are not hex digits are skipped and a last digit without a pair
    // is dropped: "44-4d zz 01 5" gives 44 4D 01. Without conversion the characters are the bytes.
    const auto bin = [](std::string v, bool hex) {
        return [v, hex](classic_interface& ci) {
            ci.Set_TagValueBin(v);
            ci.Set_BinaryConversion(hex ? BinaryConversion::BINARY_CONVERSION_HEX
                                        : BinaryConversion::BINARY_CONVERSION_NONE);
        };
    };
    // The tag number and the length take two bytes each in a TLV, which is why tag 65536 and
    // values of 65536 bytes are refused. Type 8, a structure, has no value of its own to build
    // from the properties: the call succeeds and gives no bytes.
    const TagCase cases[] = {
        {"byte", 1212, 0, intValue(255), 0, tlvBytes(1212, {0xFF}), nullptr},
        {"byte 256", 1212, 0, intValue(256), -9, {}, "Invalid property TagValueInt"},
        {"byte -1", 1212, 0, intValue(kMinusOne), -9, {}, "Invalid property TagValueInt"},
        {"word", 1212, 1, intValue(0xFFFF), 0, tlvBytes(1212, {0xFF, 0xFF}), nullptr},
        {"word 65536", 1212, 1, intValue(0x10000), -9, {}, "Invalid property TagValueInt"},
        {"dword", 1212, 2, intValue(0xFFFFFFFF), 0, tlvBytes(1212, le(0xFFFFFFFF, 4)), nullptr},
        {"dword 2^32", 1212, 2, intValue(0x100000000), -9, {}, "Invalid property TagValueInt"},
        {"vln -1", 1229, 3, intValue(kMinusOne), 0, tlvBytes(1229, Bytes(8, 0xFF)), nullptr},
        {"vln 0", 1229, 3, intValue(0), 0, tlvBytes(1229, {0x00}), nullptr},
        {"vln 0x1234", 1229, 3, intValue(0x1234), 0, tlvBytes(1229, {0x34, 0x12}), nullptr},
        {"fvln 1.5", 1023, 4, fvln(1.5), 0, tlvBytes(1023, {0x06, 0x60, 0xE3, 0x16}), nullptr},
        {"fvln 0", 1023, 4, fvln(0), 0, tlvBytes(1023, {0x06, 0x00}), nullptr},
        {"fvln max", 1023, 4, fvln(999999.999999), 0,
         tlvBytes(1023, {0x06, 0xFF, 0x0F, 0xA5, 0xD4, 0xE8}), nullptr},
        {"fvln 1000000", 1023, 4, fvln(1000000), -9, {}, "Invalid property TagValueFVLN"},
        {"fvln -0.000001", 1023, 4, fvln(-0.000001), -9, {}, "Invalid property TagValueFVLN"},
        {"fvln NaN", 1023, 4, fvln(std::nan("")), -9, {}, "Invalid property TagValueFVLN"},
        {"fvln infinity",
         1023,
         4,
         fvln(std::numeric_limits<double>::infinity()),
         -9,
         {},
         "Invalid property TagValueFVLN"},
        {"mask 1 byte", 1057, 5, mask(1, 3.9), 0, tlvBytes(1057, {0x03}), nullptr},
        {"mask 4 bytes", 1057, 5, mask(4, 3.9), 0, tlvBytes(1057, {0x03, 0, 0, 0}), nullptr},
        {"mask 1 byte 256", 1057, 5, mask(1, 256), -9, {}, "Invalid property TagValueFVLN"},
        {"mask width 2",
         1057,
         5,
         mask(2, 1),
         -9,
         {},
         "Invalid property TagValueLength for ttBitMask must be 1 or 4"},
        {"time", 1012, 6, seconds(1700000000), 0, tlvBytes(1012, le(1700000000, 4)), nullptr},
        {"time -1", 1012, 6, seconds(-1), -9, {}, "Invalid property TagValueDateTime"},
        {"time 2^32", 1012, 6, seconds(0x100000000), -9, {}, "Invalid property TagValueDateTime"},
        // cp866: А is 0x80, я is 0xEF.
        {"text", 1225, 7, text("Aя"), 0, tlvBytes(1225, {0x41, 0xEF}), nullptr},
        {"text without cp866 form",
         1225,
         7,
         text("\xF0\x9F\x98\x80"),
         -9,
         {},
         "Invalid property TagValueStr"},
        {"text of 65536 bytes",
         1225,
         7,
         text(std::string(65536, 'a')),
         -9,
         {},
         "Invalid property TagValueStr"},
        {"hex", 1162, 9, bin("44-4d zz 01 5", true), 0, tlvBytes(1162, {0x44, 0x4D, 0x01}),
         nullptr},
        {"raw", 1162, 9, bin("AB", false), 0, tlvBytes(1162, {0x41, 0x42}), nullptr},
        {"raw of 65536 bytes",
         1162,
         9,
         bin(std::string(65536, 'a'), false),
         -9,
         {},
         "Invalid property TagValueBin"},
        {"tag 65536", 65536, 0, intValue(1), -9, {}, "Invalid property TagNumber"},
        {"tag -1", -1, 0, intValue(1), -9, {}, "Invalid property TagNumber"},
        {"type 10", 1212, 10, intValue(1), -9, {}, "Invalid property TagType"},
        {"type -1", 1212, -1, intValue(1), -9, {}, "Invalid property TagType"},
        {"type 8 gives nothing", 1059, 8, intValue(1), 0, {}, nullptr},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.name);
        classic_interface ci("tlv-builder");
        // A marker to tell the outcomes apart: a failure must leave it in place, while a success
        // replaces it, even when the result is empty as for type 8.
        ci.Set_TLVData({0xEE});
        ci.Set_TagNumber(c.number);
        ci.Set_TagType(c.type);
        c.value(ci);
        EXPECT_EQ(ci.GetTagAsTLV(), c.result);
        if (c.result == 0) {
            EXPECT_EQ(ci.Get_TLVData(), c.bytes);
        } else {
            EXPECT_EQ(ci.Get_ResultCodeDescription(), c.description);
            EXPECT_EQ(ci.Get_TLVData(), Bytes{0xEE});
        }
    }
}

TEST(TlvBuilder, StlvNodesNestByTagIdAndReadBackOnce) {
    classic_interface ci("tlv-stlv");
    // The new node goes under the one that TagID names at that moment, and its own id is then left
    // in TagID. Two calls in a row therefore nest.
    const auto begin = [&ci](std::int32_t tag) {
        ci.Set_TagNumber(tag);
        EXPECT_EQ(ci.FNBeginSTLVTag(), 0);
        return ci.Get_TagID();
    };
    // Names the parent explicitly, so it does not depend on what TagID held before. For text the
    // value argument has no effect, as the text comes from TagValueStr.
    const auto add = [&ci](std::int32_t id, std::int32_t tag, std::int32_t type,
                           std::uint64_t value) {
        ci.Set_TagID(id);
        ci.Set_TagNumber(tag);
        ci.Set_TagType(type);
        ci.Set_TagValueInt(value);
        return ci.FNAddTag();
    };
    // The first begin makes the root, whose id is 0; later nodes are numbered in the order they
    // are begun.
    EXPECT_EQ(begin(1059), 0);
    // A second begin nests under the node TagID names, which the first left at the root.
    EXPECT_EQ(begin(1224), 1);
    ci.Set_TagValueStr("X");
    EXPECT_EQ(add(1, 1225, 7, 0), 0);
    // TagID still names node 1 here; without going back to the root, 1223 would land inside 1224.
    ci.Set_TagID(0);
    EXPECT_EQ(begin(1223), 2);
    EXPECT_EQ(add(0, 1214, 0, 4), 0);
    EXPECT_EQ(add(0, 1212, 0, 1), 0);

    // Refusals leave the tree as it was.
    EXPECT_EQ(add(3, 1212, 0, 1), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property TagID");
    // A structure has to be begun as a node so that it gets an id for its children; FNAddTag takes
    // only tags with a plain value.
    EXPECT_EQ(add(0, 1059, 8, 0), -8);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Use FNBeginSTLVTag to add STLV");
    EXPECT_EQ(add(0, 1212, 0, 256), -9);
    ci.Set_TagID(-1);
    EXPECT_EQ(ci.FNBeginSTLVTag(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property TagID");
    ci.Set_TagID(0);
    ci.Set_TagNumber(70000);
    EXPECT_EQ(ci.FNBeginSTLVTag(), -9);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property TagNumber");

    // While a tree is being built, the call returns the tree and not a tag made from the
    // properties, which at this point hold the invalid number 70000.
    EXPECT_EQ(ci.GetTagAsTLV(), 0);
    const Bytes supplier = tlvBytes(1224, tlvBytes(1225, bytesOf("X")));
    // Children keep the order in which they were added, and node 1223, which got none, is still
    // written with length 0. Any trace of the refused calls would change these bytes.
    EXPECT_EQ(ci.Get_TLVData(),
              tlvBytes(1059, concat({supplier, tlvBytes(1223, {}), tlvBytes(1214, {0x04}),
                                     tlvBytes(1212, {0x01})})));
    // Read back, the tree is gone.
    EXPECT_EQ(add(0, 1212, 0, 1), -8);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Call FNBeginSTLVTag first");
}

TEST(TlvBuilder, AnEmptyRootReadsAsItsHeadAlone) {
    classic_interface ci("tlv-empty-root");
    ci.Set_TagNumber(1084);
    ASSERT_EQ(ci.FNBeginSTLVTag(), 0);
    EXPECT_EQ(ci.Get_TagID(), 0);
    ASSERT_EQ(ci.GetTagAsTLV(), 0);
    // 1084 is 0x043C, so the tag reads 3C 04, followed by a length of zero.
    EXPECT_EQ(ci.Get_TLVData(), (Bytes{0x3C, 0x04, 0x00, 0x00}));
    EXPECT_EQ(ci.FNAddTag(), -8);
    // Sending needs a tree just as adding does, and the read above has used it up.
    EXPECT_EQ(ci.FNSendSTLVTag(), -8);
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Call FNBeginSTLVTag first");
}

// The length field of every enclosing node holds 65535 at most: a child that would push any of
// them past it is refused and nothing is added.
TEST(TlvBuilder, NoNodeGrowsPastTheLengthField) {
    classic_interface ci("tlv-limit");
    ci.Set_TagNumber(1059);
    ASSERT_EQ(ci.FNBeginSTLVTag(), 0);
    ASSERT_EQ(ci.FNBeginSTLVTag(), 0);  // node 1 under the root
    ci.Set_TagID(1);
    ci.Set_TagNumber(1162);
    ci.Set_TagType(9);
    ci.Set_BinaryConversion(BinaryConversion::BINARY_CONVERSION_NONE);
    // Node 1 then holds 65531 bytes and the root 65535.
    ci.Set_TagValueBin(std::string(65527, 'a'));
    ASSERT_EQ(ci.FNAddTag(), 0);

    // An empty value still costs the four bytes of tag and length. Node 1 would grow from 65531 to
    // 65535, which fits, but the root would grow from 65535 to 65539.
    ci.Set_TagValueBin("");
    ci.Set_TagID(1);
    EXPECT_EQ(ci.FNAddTag(), -9);  // node 1 has room, the root has not
    EXPECT_EQ(ci.Get_ResultCodeDescription(), "Invalid property TagID");
    ci.Set_TagID(0);
    EXPECT_EQ(ci.FNAddTag(), -9);
    ci.Set_TagID(1);
    // A new node costs the same four bytes even while it is empty. The refusal leaves TagID at the
    // parent, as no new id was given out.
    EXPECT_EQ(ci.FNBeginSTLVTag(), -9);
    EXPECT_EQ(ci.Get_TagID(), 1);

    ASSERT_EQ(ci.GetTagAsTLV(), 0);
    const Bytes data = ci.Get_TLVData();
    // The root's own four-byte head is not counted in its length.
    ASSERT_EQ(data.size(), 4u + 65535u);
    // Both nodes have tag 1059, or 0x0423. The lengths are FF FF for 65535 and FB FF for 65531.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 8),
              (Bytes{0x23, 0x04, 0xFF, 0xFF, 0x23, 0x04, 0xFB, 0xFF}));
}

TEST(TlvBuilder, DecodesToTextOrJson) {
    classic_interface ci("tlv-decode");
    // One structure with two children and one plain number beside it, so the output has to show
    // both nesting and a return to the top level.
    ci.Set_TLVData(concat(
        {tlvBytes(1084, concat({tlvBytes(1085, bytesOf("N")), tlvBytes(1086, bytesOf("V"))})),
         tlvBytes(1229, {0x05})}));
    ASSERT_EQ(ci.DecodeTLVData(), 0) << ci.Get_ResultCodeDescription();
    const std::string plain = ci.Get_StringForPrinting();
    ci.Set_ShowTagNumber(true);
    ASSERT_EQ(ci.DecodeTLVData(), 0);
    const std::string numbered = ci.Get_StringForPrinting();
    EXPECT_NE(plain.find("N"), std::string::npos);
    // Searching backwards from position 0 finds a match only at the very start of the text.
    EXPECT_EQ(numbered.rfind("1084,", 0), 0u);
    // A child's line is indented by one space, while a tag at the top level starts right after the
    // line break.
    EXPECT_NE(numbered.find("\n 1085,"), std::string::npos);
    EXPECT_NE(numbered.find("\n1229,"), std::string::npos);
    EXPECT_EQ(plain.find("1084"), std::string::npos);

    // Device function 2 set to 1 selects JSON.
    ci.impl().tlvOutputFormat = 1;
    ASSERT_EQ(ci.DecodeTLVData(), 0);
    const boost::json::value json = boost::json::parse(ci.Get_StringForPrinting());
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.as_array().size(), 2u);
    EXPECT_EQ(json.as_array()[0].at("tag"), 1084);
    // In JSON the value of a structure is the array of its children.
    EXPECT_EQ(json.as_array()[0].at("value").as_array().size(), 2u);
    EXPECT_EQ(json.as_array()[1].at("tag"), 1229);
}

TEST(TlvBuilder, UndecodableBytesFailWithoutHarm) {
    struct Case {
        const char* name;
        Bytes data;
        int result;
        const char* description;
    };
    // Twenty structures nested in one another, deeper than any document goes.
    Bytes nested;
    // Every pass wraps the previous bytes in four more, so the result is a well-formed TLV of just
    // 80 bytes, refused for its depth and not for its size.
    for (int i = 0; i < 20; ++i) nested = tlvBytes(1059, nested);
    // The cut case announces five bytes for tag 1225 but has one. Tag 9999 is complete and fails
    // only because the decoder does not know it.
    const Case cases[] = {
        {"empty", {}, -8, "Unable to parse TLVData"},
        {"cut short", {0xC9, 0x04, 0x05, 0x00, 0x41}, -9, "tlv data less then expected"},
        {"unknown tag", tlvBytes(9999, {0x01}), -8, "Unknown error"},
        {"nested 20 deep", nested, -9, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        classic_interface ci("tlv-undecodable");
        ci.Set_TLVData(c.data);
        EXPECT_EQ(ci.DecodeTLVData(), c.result);
        // For the nested case only the result code is fixed, not its text.
        if (c.description) {
            EXPECT_EQ(ci.Get_ResultCodeDescription(), c.description);
        }
        // A failed decode leaves no partial text behind.
        EXPECT_EQ(ci.Get_StringForPrinting(), "");
    }
}

}  // namespace tlv_builder_test
}  // namespace vestra
