// Whole fiscal documents as the fiscal storage keeps them, turned into their text and JSON
// forms and back into bytes.
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <functional>
#include <string>

#include "device/tlv/tag_dictionary.hpp"
#include "device/tlv/tlv_parser.hpp"
#include "device/tlv/tlv_text.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"

namespace vestra::tlv {
namespace {

// A document as a tree: its type as the root tag at depth 0, its TLVs at depth 1.
std::unique_ptr<Stlv> document(std::uint16_t type, const std::string& hex) {
    const std::vector<std::uint8_t> bytes = hexToBytes(hex);
    auto root = std::make_unique<Stlv>(type);
    // Children are parsed at depth 1 to match the root at depth 0, since depth decides indentation
    // and line ends in the text form. The items are uniquely owned, so they are moved into the
    // root.
    for (TlvPtr& item : parseTlv(bytes.data(), bytes.size(), 1, getTagInfo)) {
        root->add(std::move(item));
    }
    return root;
}

// The hex holds only the document's contents; the type is kept apart because it becomes the root
// tag and supplies the first line of the text.
struct GoldenDocument {
    const char* name;
    std::uint16_t type;
    const char* hex;
    const char* text;
};

// Each TLV is a little-endian tag, a little-endian length and the value: FA 03 0C 00 is tag 1018
// with twelve bytes. In the receipt, A1 13 is 0x13A1 = 5025, printed as 50.25, and the time 00 F1
// 53 65 is 1700000000 seconds, printed in UTC. Nested items gain one leading space, and a whole
// document has no final line feed. A zero time prints as the start of 1970, not as a blank.
const GoldenDocument kDocuments[] = {
    {"registration", 1,
     "FA 03 0C 00 37 37 30 37 30 38 33 38 39 33 20 20 0D 04 10 00 30 30 30 30 30 30 30 30 30 31 "
     "30 31 32 33 34 35 11 04 10 00 39 39 39 39 30 37 38 39 30 30 30 30 31 32 33 34 18 04 0B 00 "
     "8E 8E 8E 20 90 AE AC A0 E8 AA A0 26 04 01 00 05 B9 04 01 00 04 10 04 04 00 01 00 00 00 F4 "
     "03 04 00 20 36 43 66 35 04 06 00 00 00 00 00 00 2A",
     "ОТЧЕТ О РЕГ.\n"
     "1018,ИНН ПОЛЬЗ.:7707083893  \n"
     "1037,РЕГ. НОМЕР ККТ:0000000001012345\n"
     "1041,НОМЕР ФН:9999078900001234\n"
     "1048,НАИМЕН. ПОЛЬЗ.:ООО Ромашка\n"
     "1062,СИСТЕМЫ НАЛОГООБЛ.:ОСН,УСН доход - расход\n"
     "1209,ВЕРСИЯ ФФД:1.2\n"
     "1040,НОМЕР ФД:1\n"
     "1012,ДАТА, ВРЕМЯ:14.05.2024 10:00:00\n"
     "1077,ФП ДОКУМЕНТА:42"},
    {"receipt with an item", 3,
     "10 04 04 00 0F 00 00 00 F4 03 04 00 00 F1 53 65 1E 04 01 00 01 FC 03 02 00 42 27 23 04 1A "
     "00 06 04 04 00 95 AB A5 A1 37 04 02 00 A1 13 FF 03 02 00 02 96 13 04 02 00 72 1D 35 04 06 "
     "00 00 00 12 34 56 78 F0 03 06 00 61 40 62 2E 72 75 1F 04 01 00 02",
     "КАССОВЫЙ ЧЕК\n"
     "1040,НОМЕР ФД:15\n"
     "1012,ДАТА, ВРЕМЯ:14.11.2023 22:13:20\n"
     "1054,ПРИЗН. РАСЧЕТА:Приход\n"
     "1020,СУММА РАСЧЕТА В ЧЕКЕ(БСО):100.50\n"
     "1059,ПРЕДМ. РАСЧЕТА\n"
     " 1030,НАИМЕН. ПРЕДМ. РАСЧЕТА:Хлеб\n"
     " 1079,ЦЕНА ЗА ЕД. ПРЕДМ. РАСЧ.:50.25\n"
     " 1023,КОЛ-ВО ПРЕДМ. РАСЧЕТА:1.5\n"
     " 1043,СТОИМ. ПРЕДМ. РАСЧЕТА:75.38\n"
     "1077,ФП ДОКУМЕНТА:305419896\n"
     "1008,ТЕЛ. ИЛИ EMAIL ПОКУПАТЕЛЯ:ЭЛ. АДР. ПОКУПАТЕЛЯ: a@b.ru\n"
     "1055,ПРИМЕН. СИСТ. НАЛОГООБЛОЖЕНИЯ:УСН доход"},
    {"correction", 31,
     "95 04 01 00 00 96 04 0F 00 9A 04 04 00 80 A9 42 66 9B 04 03 00 31 32 33 1E 04 01 00 02 07 "
     "04 01 00 64 39 04 01 00 00 10 04 04 00 14 00 00 00",
     "ЧЕК КОРРЕКЦИИ\n"
     "1173,ТИП КОРРЕКЦИИ:0\n"
     "1174,ОСНОВАНИЕ ДЛЯ КОРРЕКЦИИ\n"
     " 1178,ДАТА СОВЕРШ. КОРРЕКТ. РАСЧ.:14.05.2024 00:00:00\n"
     " 1179,НОМЕР ПРЕДПИС. НАЛОГ. ОРГ.:123\n"
     "1054,ПРИЗН. РАСЧЕТА:Возврат прихозда\n"
     "1031,СУММА ПО ЧЕКУ НАЛ (БСО):1.00\n"
     "1081,СУММА ПО ЧЕКУ ЭЛЕКТРОННЫМИ(БСО):0.00\n"
     "1040,НОМЕР ФД:20"},
    {"shift open", 2,
     "0E 04 04 00 07 00 00 00 10 04 04 00 10 00 00 00 F4 03 04 00 00 F1 53 65 FD 03 06 00 88 A2 "
     "A0 AD AE A2",
     "ОТЧЕТ ОБ ОТКР. СМ.\n"
     "1038,НОМЕР СМЕНЫ:7\n"
     "1040,НОМЕР ФД:16\n"
     "1012,ДАТА, ВРЕМЯ:14.11.2023 22:13:20\n"
     "1021,КАССИР:Иванов"},
    {"shift close", 5,
     "0E 04 04 00 07 00 00 00 57 04 04 00 0C 00 00 00 5E 04 04 00 0A 00 00 00 49 04 04 00 00 00 "
     "00 00 4A 04 04 00 00 00 00 00 1A 04 01 00 00",
     "ОТЧ. О ЗАКР. СМ.\n"
     "1038,НОМЕР СМЕНЫ:7\n"
     "1111,ОБЩ. КЛ-ВО ФД ЗА СМЕНУ:12\n"
     "1118,КОЛ-ВО ЧЕКОВ(БСО) ЗА СМЕНУ:10\n"
     "1097,КОЛ-ВО НЕПЕРЕДАННЫХ ФД:0\n"
     "1098,ДАТА И ВРЕМЯ ПЕРВОГО НЕПЕРЕДАНН. ФД:01.01.1970 00:00:00\n"
     "1050,ПРИЗН. ИСЧЕРП. РЕСУРСА ФН:0"},
};

// Checks both directions from one tree: the text shows that values were understood, and the
// rebuilt bytes show that parsing lost nothing.
TEST(TlvDocumentText, GoldenDocumentsGiveTheirExactTextAndBytesBack) {
    for (const GoldenDocument& golden : kDocuments) {
        SCOPED_TRACE(golden.name);
        const auto root = document(golden.type, golden.hex);
        EXPECT_EQ(tlvToString(*root, true), golden.text);
        // The value bytes are the document as read (FVLN 02 96 is the one normalised value).
        std::string bytes = bytesToHex(root->getValue(), false, true);
        std::string expected = golden.hex;
        // The quantity 02 96 means 150 with two decimals, or 1.50; it is rewritten as 01 0F, 15
        // with one decimal. Both forms take two bytes, so the length of the enclosing item stays
        // right. The search includes the length field to hit this value, and only the receipt
        // contains it; in the other documents the search would find nothing and replace would
        // throw.
        if (golden.type == 3) expected.replace(expected.find("02 00 02 96"), 11, "02 00 01 0F");
        EXPECT_EQ(bytes, expected);
    }
}

TEST(TlvDocumentText, WithoutTagsLinesCarryOnlyThePrintNames) {
    const auto root = document(kDocuments[1].type, kDocuments[1].hex);
    const std::string text = tlvToString(*root, false);
    EXPECT_EQ(text.substr(0, text.find('\n')), "КАССОВЫЙ ЧЕК");
    // The line feeds on both sides make this match a whole line, so a tag left in front of the
    // name would fail it.
    EXPECT_NE(text.find("\nНОМЕР ФД:15\n"), std::string::npos);
    EXPECT_NE(text.find("\nПРЕДМ. РАСЧЕТА\n НАИМЕН. ПРЕДМ. РАСЧЕТА:Хлеб\n"), std::string::npos);
    // No value in this receipt contains these digits, so finding them could only mean that a tag
    // was printed.
    EXPECT_EQ(text.find("1040"), std::string::npos);
}

// Serialised text is compared because equality of JSON objects ignores the order of their members.
// Numbers appear as strings in their printable form, while a nested TLV has an array of its
// children as its value.
TEST(TlvDocumentText, JsonFormKeepsTagDescValueInOrder) {
    const auto open = document(kDocuments[3].type, kDocuments[3].hex);
    EXPECT_EQ(boost::json::serialize(tlvToJson(*open)),
              R"({"tag":2,"desc":"ОТЧЕТ ОБ ОТКР. СМ.","value":[)"
              R"({"tag":1038,"desc":"НОМЕР СМЕНЫ","value":"7"},)"
              R"({"tag":1040,"desc":"НОМЕР ФД","value":"16"},)"
              R"({"tag":1012,"desc":"ДАТА, ВРЕМЯ","value":"14.11.2023 22:13:20"},)"
              R"({"tag":1021,"desc":"КАССИР","value":"Иванов"}]})");

    const std::vector<std::uint8_t> item = hexToBytes(
        "23 04 1A 00 06 04 04 00 95 AB A5 A1 37 04 02 00 A1 13 FF 03 02 00 02 96 13 04 02 00 72 "
        "1D");
    const TlvList list = parseTlv(item.data(), item.size(), 1, getTagInfo);
    // A list with exactly one item becomes that item's object, without an array around it.
    EXPECT_EQ(boost::json::serialize(tlvListToJson(list)),
              R"({"tag":1059,"desc":"ПРЕДМ. РАСЧЕТА","value":[)"
              R"({"tag":1030,"desc":"НАИМЕН. ПРЕДМ. РАСЧЕТА","value":"Хлеб"},)"
              R"({"tag":1079,"desc":"ЦЕНА ЗА ЕД. ПРЕДМ. РАСЧ.","value":"50.25"},)"
              R"({"tag":1023,"desc":"КОЛ-ВО ПРЕДМ. РАСЧЕТА","value":"1.5"},)"
              R"({"tag":1043,"desc":"СТОИМ. ПРЕДМ. РАСЧЕТА","value":"75.38"}]})");
}

// The shape of the result depends on the count: two items give a JSON array and lines joined
// without a final line feed, one gives a bare object, and none gives an empty text and an empty
// array. Code that reads these forms has to expect all three.
TEST(TlvDocumentText, ListFormsJoinItemsAndHandleEmptyAndSingleLists) {
    const std::vector<std::uint8_t> bytes = hexToBytes("0E 04 04 00 07 00 00 00 1A 04 01 00 01");
    const TlvList two = parseTlv(bytes.data(), bytes.size(), 1, getTagInfo);
    EXPECT_EQ(tlvListToString(two, true), "1038,НОМЕР СМЕНЫ:7\n1050,ПРИЗН. ИСЧЕРП. РЕСУРСА ФН:1");
    EXPECT_EQ(boost::json::serialize(tlvListToJson(two)),
              R"([{"tag":1038,"desc":"НОМЕР СМЕНЫ","value":"7"},)"
              R"({"tag":1050,"desc":"ПРИЗН. ИСЧЕРП. РЕСУРСА ФН","value":"1"}])");
    // A list parsed at depth 1 keeps the final line feed of its one item.
    const TlvList one = parseTlv(bytes.data(), 8, 1, getTagInfo);
    // The first eight bytes are exactly the first TLV, a four-byte header and a four-byte value.
    EXPECT_EQ(tlvListToString(one, true), "1038,НОМЕР СМЕНЫ:7\n");
    EXPECT_EQ(tlvListToString(TlvList{}, true), "");
    EXPECT_EQ(boost::json::serialize(tlvListToJson(TlvList{})), "[]");

    // A root without children prints its print name alone; a tab inside a print name stays.
    EXPECT_EQ(tlvToString(Stlv(7), true), "ПОДТВЕРЖДЕНИЕ");
    StringTLV tabbed(1280, std::string("x"));
    // At depth 1 the value prints as a document line with its final line feed, unlike the root
    // above, which was left at its initial depth.
    tabbed.setDepth(1);
    EXPECT_EQ(tlvToString(tabbed, true), "1280,дополнительный реквизит ОТР\t:x\n");
    EXPECT_EQ(boost::json::serialize(tlvToJson(tabbed)),
              R"({"tag":1280,"desc":"дополнительный реквизит ОТР\t","value":"x"})");
}

// Text, JSON and printable forms all need the dictionary row and so fail with the same error. The
// plain toString works without one and gives the bytes as hex, which leaves a way to show an
// unknown value.
TEST(TlvDocumentText, UnknownTagsFailEveryForm) {
    ByteArrayTLV unknown(999, {1});
    unknown.setDepth(1);
    // The three lambdas have different types, so they are wrapped in std::function to share one
    // list and one set of checks.
    for (const auto& form : std::initializer_list<std::function<void()>>{
             [&] { tlvToString(unknown, true); }, [&] { tlvToJson(unknown); },
             [&] { (void)unknown.toPrintable(); }}) {
        try {
            form();
            ADD_FAILURE() << "no exception";
        } catch (const LogicException& e) {
            EXPECT_EQ(e.code(), 11);
            EXPECT_STREQ(e.what(), "Unknown tag 999");
        }
    }
    EXPECT_EQ(unknown.toString(), "01");
}

}  // namespace
}  // namespace vestra::tlv

namespace vestra::tlv {
namespace {

// tlvToJsonText has to give the same characters as serialising the tree from tlvToJson, so the
// library's output serves as the reference for escaping, order and nesting.
TEST(TlvDocumentText, JsonTextMatchesTheSerialisedTree) {
    std::string awkward = "\"quoted\" back\\slash /";
    for (char c = 0; c < 0x20; ++c) awkward += c;
    awkward += '\x7f';
    Stlv root(3);
    root.add(std::make_unique<StringTLV>(1030, awkward));
    auto item = std::make_unique<Stlv>(1059);
    // These are two non-ASCII cp866 bytes, which must come out as UTF-8, under a tag whose print
    // name itself contains a tab to escape.
    item->add(std::make_unique<StringTLV>(1280, std::string("\xA0\xF0")));
    // A nested TLV without children covers the empty array inside another value.
    item->add(std::make_unique<Stlv>(1260));
    root.add(std::move(item));
    // The list only borrows its pointers: root and documents own the trees and must outlive the
    // comparison. Growth of documents moves the owning pointers but not the trees, so addresses
    // taken earlier still hold.
    std::vector<const AbstractTLV*> values{&root};
    std::vector<std::unique_ptr<Stlv>> documents;
    for (const GoldenDocument& golden : kDocuments) {
        documents.push_back(document(golden.type, golden.hex));
        values.push_back(documents.back().get());
    }
    for (const AbstractTLV* value : values) {
        EXPECT_EQ(tlvToJsonText(*value), boost::json::serialize(tlvToJson(*value)));
    }
}

}  // namespace
}  // namespace vestra::tlv
