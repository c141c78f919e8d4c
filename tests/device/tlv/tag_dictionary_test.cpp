// The tag dictionary's rows, formatters, normalisers and the product code.
#include "device/tlv/tag_dictionary.hpp"

#include <gtest/gtest.h>

#include <set>

#include "device/tlv/product_code.hpp"
#include "device/tlv/tag_formatters.hpp"
#include "device/tlv/tlv_values.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"

namespace vestra::tlv {
namespace {

// Guards the table against accidental edits: totals catch added, lost or altered rows, and samples
// pin the positions and texts of chosen ones. A deliberate change to the dictionary has to update
// these numbers too.
TEST(TagDictionary, HoldsEveryRowOnceWithItsColumns) {
    const auto rows = tagDictionary();
    ASSERT_EQ(rows.size(), 233u);
    std::set<std::uint16_t> tags;
    std::size_t flagged = 0, money = 0, normalised = 0, formatted = 0;
    for (const TagInfo& row : rows) {
        // The insertion reports false when the tag is already in the set, so a duplicate row is
        // named by its tag.
        EXPECT_TRUE(tags.insert(row.tag).second) << row.tag;
        EXPECT_LE(row.type, 9u) << row.tag;
        // Comparing addresses shows that the lookup returns the table's own row, not a copy, and
        // that rows refers to that same storage.
        EXPECT_EQ(&getTagInfo(row.tag), &row);
        // The flag and money columns are added as numbers, so the totals count rows only while
        // these columns hold 0 or 1.
        flagged += row.flag;
        money += row.money;
        normalised += row.normaliser != nullptr;
        formatted += row.formatter != nullptr;
        // The money column and the money formatter must agree in both directions. With 36 money
        // rows among 44 formatted ones, 8 rows use some other formatter.
        EXPECT_EQ(row.money == 1, row.formatter == &formatMoney) << row.tag;
    }
    EXPECT_EQ(flagged, 24u);
    EXPECT_EQ(money, 36u);
    EXPECT_EQ(normalised, 8u);
    EXPECT_EQ(formatted, 44u);

    // The index fixes the row's place in the table, from the first row, 0, to the last, 232, in
    // addition to its contents.
    struct Sample {
        std::size_t index;
        std::uint16_t tag, type, maxLength;
        const char* printName;
        const char* name;
    };
    const Sample samples[] = {
        {0, 1, 0, 0, "ОТЧЕТ О РЕГ.", "Отчёт о регистрации"},
        {10, 7, 0, 0, "ПОДТВЕРЖДЕНИЕ", "Подтверждение оператора"},
        {15, 1008, 8, 64, "ТЕЛ. ИЛИ EMAIL ПОКУПАТЕЛЯ", "телефон или электронный адрес покупателя"},
        {85, 1129, 0, 116, "СЧЕТЧИКИ ОПЕР. \"ПРИХОД\"", "счетчики операций \"приход\""},
        {162, 1163, 0, 64, "КТ", "код товара"},
        {232, 2115, 8, 4, "КОНТРОЛЬНЫЙ КОД КМ", "контрольный код КМ"},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.tag);
        const TagInfo& row = rows[s.index];
        EXPECT_EQ(row.tag, s.tag);
        EXPECT_EQ(row.type, s.type);
        EXPECT_EQ(row.maxLength, s.maxLength);
        EXPECT_STREQ(row.printName, s.printName);
        EXPECT_STREQ(row.name, s.name);
    }
    // The tab at the end belongs to the stored print name and must survive, since the text and
    // JSON forms print it.
    EXPECT_STREQ(getTagInfo(1280).printName, "дополнительный реквизит ОТР\t");
    EXPECT_EQ(getTagInfo(1036).normaliser, &fillupSNto20);
    EXPECT_EQ(getTagInfo(1244).normaliser, &fillupINNto3);
    EXPECT_EQ(getTagInfo(1209).formatter, &formatFfdVersion);
    EXPECT_EQ(getTagInfo(1018).flag, 1u);
    // findTagInfo answers null for an unknown tag, whereas getTagInfo throws; a caller picks
    // between them by whether a missing row is an error.
    EXPECT_EQ(findTagInfo(0), nullptr);
    EXPECT_EQ(findTagInfo(65535), nullptr);
}

TEST(TagDictionary, UnknownTagNamesTheTag) {
    try {
        getTagInfo(12345);
        FAIL();
    } catch (const LogicException& e) {
        EXPECT_EQ(e.code(), 11);
        EXPECT_STREQ(e.what(), "Unknown tag 12345");
    }
}

TEST(TagFormatters, ValuesBecomeTheirTexts) {
    // Each case holds a factory because the values have different TLV classes and are owned
    // through a move-only pointer; the loop builds each one just before printing it.
    struct Case {
        std::uint16_t tag;
        std::function<TlvPtr()> make;
        const char* text;
    };
    // Captures by copy because the returned lambda outlives this call's parameters. For 1062 each
    // bit adds a name: 0x05 has bits 0 and 2, hence two names. For 1055 only the lowest named bit
    // counts, so 0x06 gives the name of bit 1, and 0xC0 has no named bit and gives an empty text.
    auto u8 = [](std::uint16_t tag, std::uint8_t v) {
        return [=] { return std::make_unique<UintTLV<std::uint8_t>>(tag, v); };
    };
    // Tag 1205 prints bit positions counted from one: 0x21 has bits 0 and 5 and gives 1,6. Zero
    // prints as 0, but 0x40, which has no listed bit, prints nothing.
    auto u32 = [](std::uint16_t tag, std::uint32_t v) {
        return [=] { return std::make_unique<UintTLV<std::uint32_t>>(tag, v); };
    };
    // Amounts are in hundredths with at least one digit before the point, so 5 becomes 0.05. The
    // largest 64-bit value must print exactly, which arithmetic in double could not do.
    auto vln = [](std::uint16_t tag, std::uint64_t v) {
        return [=] { return std::make_unique<VlnTlv>(tag, v); };
    };
    // The sign of 1077 is read from the third to the sixth byte, big-endian: FF FF 00 00 01 00
    // skips two bytes and gives 0x00000100, or 256. A seventh byte is ignored.
    auto bytes = [](std::uint16_t tag, const char* hex) {
        return [=] { return std::make_unique<ByteArrayTLV>(tag, hexToBytes(hex)); };
    };
    const Case cases[] = {
        {1055, u8(1055, 0x06), "УСН доход"},
        {1055, u8(1055, 0), ""},
        {1055, u8(1055, 0xC0), ""},
        {1062, u8(1062, 0x05), "ОСН,УСН доход - расход"},
        {1062, u8(1062, 0x3F), "ОСН,УСН доход,УСН доход - расход,ЕНВД,ЕСН,Патент"},
        {1205, u32(1205, 0), "0"},
        {1205, u32(1205, 0x21), "1,6"},
        {1205, u32(1205, 0x40), ""},
        {1054, u8(1054, 0), "Неизв. тип"},
        {1054, u8(1054, 5), "Неизв. тип"},
        {1054, u8(1054, 2), "Возврат прихозда"},
        {1054, u8(1054, 4), "Возврат расхода"},
        {1189, u8(1189, 1), "1.0"},
        {1189, u8(1189, 2), "1.05"},
        {1189, u8(1189, 3), "1.1"},
        {1209, u8(1209, 4), "1.2"},
        {1189, u8(1189, 5), "5"},
        {1020, vln(1020, 0), "0.00"},
        {1020, vln(1020, 5), "0.05"},
        {1020, vln(1020, 10050), "100.50"},
        {1043, vln(1043, 18446744073709551615u), "184467440737095516.15"},
        {1077, bytes(1077, "FF FF 00 00 01 00"), "256"},
        {1077, bytes(1077, "00 00 FF FF FF FF 01"), "4294967295"},
        {1008, [] { return std::make_unique<StringTLV>(1008, std::string("+79001234567")); },
         "ТЕЛ. ПОКУПАТЕЛЯ: +79001234567"},
        {1008, [] { return StringTLV::fromUtf8(1008, "ёж@почта.рф"); },
         "ЭЛ. АДР. ПОКУПАТЕЛЯ: ёж@почта.рф"},
    };
    for (const Case& c : cases) {
        const TlvPtr tlv = c.make();
        SCOPED_TRACE(std::to_string(c.tag) + " " + tlv->toString());
        EXPECT_EQ(tlv->toPrintable(), c.text);
    }
}

// The sign ends at the sixth byte, so five bytes are already too few and must raise an error
// instead of reading past the end.
TEST(TagFormatters, ShortFiscalSignIsAnError) {
    for (const char* hex : {"", "01 02 03 04 05"}) {
        ByteArrayTLV sign(1077, hexToBytes(hex));
        EXPECT_THROW((void)sign.toPrintable(), OutOfRangeException) << hex;
    }
}

// Normalisers add spaces on the right and do not cut: tag 1018 fills ten digits up to twelve but
// keeps thirteen as they are. Tag 1036 is filled to twenty, and 1230 to three.
TEST(TagNormalisers, PadTextsToTheirFieldWidth) {
    struct Case {
        std::uint16_t tag;
        const char* text;
        const char* stored;
    };
    const Case cases[] = {
        {1018, "7707083893", "7707083893  "},
        {1018, "7707083893123", "7707083893123"},
        {1036, "A1", "A1                  "},
        {1230, "643", "643"},
        {1230, "7", "7  "},
        {1244, "RUSS", "RUSS"},
        {1021, "Кассир", "\x8A\xA0\xE1\xE1\xA8\xE0"},  // no normaliser: cp866 only
        {999, "x", "x"},                               // not in the dictionary: logged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Comparing the stored cp866 bytes, not the printed text, makes the padding visible and
        // shows one byte per Cyrillic letter.
        EXPECT_EQ(StringTLV::make_taginfo_tlv(c.tag, c.text)->cp866(), c.stored);
    }
}

// The layout is two big-endian bytes of type, six of the second argument, then the code. A zero
// second argument drops its six bytes altogether, and only the low 48 bits of a larger one are
// kept, so FF00 disappears from the third example. An empty code adds nothing.
TEST(ProductCode, TypeGtinAndCode) {
    const std::uint8_t code[] = {0x41, 0x42};
    EXPECT_EQ(bytesToHex(makeProductCode(0x0005, 0xABCD, code), false, true),
              "00 05 00 00 00 00 AB CD 41 42");
    EXPECT_EQ(bytesToHex(makeProductCode(0x1234, 0, code), false, true), "12 34 41 42");
    EXPECT_EQ(bytesToHex(makeProductCode(1, 0xFF00'1122'3344'5566, {}), false, true),
              "00 01 11 22 33 44 55 66");
}

}  // namespace
}  // namespace vestra::tlv
