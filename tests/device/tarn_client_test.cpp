// The firmware service client: messages and cipher with known answers, and the exchanges against
// the test firmware service on 127.0.0.1, faults included.
#include "device/firmware/tarn_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "device/firmware/tarn_messages.hpp"
#include "device/firmware/tarn_tlv.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"
#include "tests/firmware_service/firmware_service.hpp"

namespace vestra {
namespace {

using Bytes = std::vector<std::uint8_t>;
using tarn_test::Fault;
using tarn_test::FirmwareService;

// The same key and IV go into both the service configuration and the endpoint, and the encrypted
// bytes expected below were computed from them, so changing either one breaks the known answers.
const tarn::Block kKey{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                       0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
const tarn::Block kIv{0xf0, 0xe0, 0xd0, 0xc0, 0xb0, 0xa0, 0x90, 0x80,
                      0x70, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10, 0x00};

Bytes hex(const std::string& text) { return hexToBytes(text); }

// A serial is one to sixteen decimal digits. serial16 pads it with zeros on the left, and tarnUin
// puts a 2 in front of the sixteen digits: 123 becomes 2·10^16 + 123, and sixteen nines still fit
// in 64 bits.
TEST(TarnMessages, SerialTextsAndUin) {
    EXPECT_EQ(tarn::serial16("123"), "0000000000000123");
    EXPECT_EQ(tarn::tarnUin("123"), 20000000000000123ULL);
    EXPECT_EQ(tarn::tarnUin("9999999999999999"), 29999999999999999ULL);
    // Covers empty text, seventeen digits, a letter, a leading space and a sign. The last two
    // matter because common number parsers accept them.
    for (const char* bad : {"", "12345678901234567", "12a", " 12", "-1"}) {
        EXPECT_FALSE(tarn::isValidSerial(bad)) << bad;
    }
    EXPECT_TRUE(tarn::isValidSerial("0"));
}

// Known answers made with another AES implementation (openssl enc -aes-128-cbc -nopad).
TEST(TarnMessages, RequestIsEncryptedUnderTheSerialsKey) {
    EXPECT_EQ(bytesToHex(tarn::tarnPayloadKey(kKey, kIv, "0000000000000123"), true),
              "e4ecfe9d763b9911d2963beae05e26bb");
    // Tags, lengths and values are little-endian: 4c1f is tag 8012 with length 8, holding 581b,
    // tag 7000, with length 4 and the value 0x65670000 as 00006765.
    const Bytes payload = tarn::offeredFirmwarePayload(0x65670000);
    EXPECT_EQ(payload, hex("4c1f0800581b040000006765"));
    const Bytes request = tarn::tarnMakeRequest(payload, "0000000000000123", kKey, kIv);
    // The 46-byte header stays in clear; the 12 payload bytes are padded to one 16-byte block, so
    // 46 + 16 = 62.
    ASSERT_EQ(request.size(), 62u);
    const Bytes header(request.begin(), request.begin() + 46);
    // In this header 1000 is the encrypted length 16, 7b0082dfe40d4700 is the number
    // 20000000000000123 and 002c is the flags word 0x2C00, all little-endian. The serial travels
    // as sixteen ASCII digits.
    EXPECT_EQ(bytesToHex(header, true),
              "06df0942"
              "20202020" +
                  bytesToHex(Bytes{'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0',
                                   '1', '2', '3'},
                             true) +
                  "30313031"
                  "30313031"
                  "1000"
                  "7b0082dfe40d4700"
                  "002c"
                  "0000");
    EXPECT_EQ(bytesToHex(Bytes(request.begin() + 46, request.end()), true),
              "1b221e4ef35bda4444f790bce495303f");
}

// Padding follows PKCS#7 and returns the new length. Twelve bytes gain four bytes of value 4,
// while a full block gains a whole block of 16s, so that the last byte can be read as a pad count.
// Zero means nothing was padded: either the input is empty or the result does not fit, as with 17
// bytes, which need 32 but have room for 31.
TEST(TarnMessages, PaddingAndPartNumbers) {
    std::uint8_t buffer[64] = {};
    EXPECT_EQ(tarn::tarnPad(buffer, 12, 64), 16u);
    EXPECT_EQ(Bytes(buffer + 12, buffer + 16), Bytes(4, 4));
    EXPECT_EQ(tarn::tarnPad(buffer, 16, 64), 32u);
    EXPECT_EQ(Bytes(buffer + 16, buffer + 32), Bytes(16, 16));
    EXPECT_EQ(tarn::tarnPad(buffer, 0, 64), 0u);
    EXPECT_EQ(tarn::tarnPad(buffer, 17, 31), 0u);

    // A part number takes as few little-endian bytes as it needs, so the cases sit on each side of
    // a byte boundary: 255 is the single byte ff, 256 is 00 01 and 16777216 needs four bytes.
    const struct {
        std::uint32_t part;
        std::string value;  // length and value of tag 8220
    } parts[] = {{1, "010001"},
                 {255, "0100ff"},
                 {256, "02000001"},
                 {65536, "0300000001"},
                 {16777216, "040000000001"}};
    for (const auto& p : parts) {
        const Bytes payload = tarn::downloadPartPayload(0, 7, p.part);
        // The outer length is 20 plus the bytes of the part number: two TLVs of 8 bytes each and
        // the 4-byte header of tag 8220. The expression subtracts 2 because p.value also holds the
        // two length bytes, so part 1 gives 20 + 3 - 2 = 21.
        EXPECT_EQ(
            bytesToHex(payload, true),
            "431f" +
                bytesToHex(Bytes{static_cast<std::uint8_t>(20 + p.value.size() / 2 - 2), 0}, true) +
                "581b040000000000"
                "1b200400"
                "07000000"
                "1c20" +
                p.value)
            << p.part;
    }
}

TEST(TarnMessages, AnswerPaddingMustBeValid) {
    const tarn::AnswerHeader encrypted{0, 0x2C00};
    const std::string s16 = "0000000000000123";
    const tarn::Block key = tarn::tarnPayloadKey(kKey, kIv, s16);
    // The helper encrypts the block as given and adds no padding of its own; otherwise the damaged
    // pad bytes below would end up covered by a correct pad.
    auto sealed = [&](Bytes plain) { return FirmwareService::encrypt(key, kIv, plain); };
    Bytes good(12, 0xAB);
    good.insert(good.end(), 4, 4);
    EXPECT_EQ(tarn::tarnOpenPayload(encrypted, sealed(good), s16, kKey, kIv), Bytes(12, 0xAB));
    // Each copy breaks one padding rule: a count of 0, a count of 17 that exceeds the block, and a
    // count of 4 where one of the last four bytes is 3. Checking the last byte alone would let the
    // third one through.
    Bytes zero = good;
    zero[15] = 0;
    Bytes tooLong = good;
    tooLong[15] = 17;
    Bytes mixed = good;
    mixed[13] = 3;
    for (const Bytes& bad : {zero, tooLong, mixed}) {
        EXPECT_FALSE(tarn::tarnOpenPayload(encrypted, sealed(bad), s16, kKey, kIv));
    }
    // CBC ciphertext must be whole 16-byte blocks, and an empty answer has no last byte from which
    // to read the pad count.
    EXPECT_FALSE(tarn::tarnOpenPayload(encrypted, Bytes(15, 0), s16, kKey, kIv));
    EXPECT_FALSE(tarn::tarnOpenPayload(encrypted, Bytes{}, s16, kKey, kIv));
    // An answer not flagged as encrypted is taken as it arrives.
    EXPECT_EQ(tarn::tarnOpenPayload(tarn::AnswerHeader{3, 0x0000}, Bytes{1, 2, 3}, s16, kKey, kIv),
              (Bytes{1, 2, 3}));
}

TEST(TarnTlv, TagTableErrorsAndTexts) {
    EXPECT_EQ(tarn::tarnTagInfo(8222).type, tarn::TagType::Bytes);
    EXPECT_EQ(tarn::tarnTagInfo(7000).type, tarn::TagType::UnixTime);
    try {
        tarn::tarnTagInfo(1234);
        ADD_FAILURE();
    } catch (const LogicException& e) {
        EXPECT_EQ(e.code(), 11);
        EXPECT_EQ(std::string(e.what()), "Unknown tag 1234");
    }
    // Tag 8101 announces five bytes but only four follow, and the inner tag 8213 likewise lacks
    // its one value byte.
    const Bytes truncated = hex("a51f050015200100");
    EXPECT_THROW(tarn::parseTlv(truncated.data(), truncated.size()), OutOfRangeException);
    // Wraps tag 8101 around itself forty times. Each level has a correct length, so the exception
    // comes from the parser's limit on nesting, not from a truncated value.
    Bytes deep;
    for (int i = 0; i < 40; ++i)
        deep = [&] {
            Bytes outer;
            tarn::appendTlv(outer, 8101, deep);
            return outer;
        }();
    EXPECT_THROW(tarn::parseTlv(deep.data(), deep.size()), OutOfRangeException);
    const Bytes answer =
        hex("a51f05001520010018"
            "00");  // a leftover byte is ignored
    const auto list = tarn::parseTlv(answer.data(), answer.size());
    // The value 0x18 of the nested tag 8213 is 24. The leftover byte is too short to be another
    // four-byte header.
    EXPECT_EQ(tarn::findUint8Tlv(tarn::findStlv(list, 8101), 8213), 24);
    EXPECT_EQ(tarn::tarnErrorText(23), "Сообщение не принято, неверный СRC");
    EXPECT_EQ(tarn::tarnErrorText(24),
              "Сообщение не принято, кассе не разрешено работать с выбранным cервером");
    EXPECT_EQ(tarn::tarnErrorText(99), "Неизвестная ошибка");
}

// Each part has its own length and fill byte, 100 bytes of 0x10, then 101 of 0x11 and so on, so a
// lost, repeated or swapped part changes the assembled image.
tarn_test::ServiceConfig service(Fault fault = Fault::None, std::size_t parts = 3) {
    tarn_test::ServiceConfig c;
    c.key = kKey;
    c.iv = kIv;
    c.version = 1700001234;
    for (std::size_t i = 0; i < parts; ++i) {
        c.parts.push_back(Bytes(100 + i, static_cast<std::uint8_t>(0x10 + i)));
    }
    c.fault = fault;
    return c;
}

// The port is read from the running service, so the service has to be constructed first and must
// outlive the exchange.
TarnEndpoint endpointOf(const FirmwareService& s, std::int64_t timeoutMs = 3000) {
    TarnEndpoint e;
    e.host = "127.0.0.1";
    e.port = s.port();
    e.timeoutMs = timeoutMs;
    e.key = kKey;
    e.iv = kIv;
    return e;
}

TEST(TarnClient, OfferedFirmware) {
    FirmwareService s(service());
    OfferedFirmware offered;
    ASSERT_EQ(TARN_offered_firmware("123", offered, endpointOf(s)), 0);
    EXPECT_EQ(offered.version, 1700001234u);
    EXPECT_EQ(offered.partCount, 3);
    EXPECT_EQ(offered.documentNumber, 77u);
    EXPECT_EQ(offered.dateTime, 1700000000u);
    const auto requests = s.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].serial16, "0000000000000123");
    EXPECT_EQ(requests[0].uin, 20000000000000123ULL);
    EXPECT_EQ(requests[0].flags, 0x2C00);
    // The 12 plain bytes checked below travel as one padded block of 16.
    EXPECT_EQ(requests[0].encryptedLength, 16u);
    EXPECT_EQ(requests[0].tag, 8012);
    EXPECT_EQ(requests[0].plain.size(), 12u);
}

// Failed exchanges return -1 and leave the caller's structure alone, while an answer in clear is
// accepted. The 500 ms timeout keeps the silent case well under the three-second bound.
TEST(TarnClient, OfferFailures) {
    const struct {
        const char* name;
        Fault fault;
        int result;
    } cases[] = {
        {"server error", Fault::ErrorResult, -1},
        {"bad padding", Fault::BadPadding, -1},
        {"silence", Fault::Silence, -1},
        {"in clear", Fault::Unencrypted, 0},
    };
    for (const auto& c : cases) {
        FirmwareService s(service(c.fault));
        OfferedFirmware offered;
        // A marker value: finding 5 again after a failure proves that no partial result was
        // stored.
        offered.version = 5;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(TARN_offered_firmware("42", offered, endpointOf(s, 500)), c.result) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << c.name;
        if (c.result != 0) {
            EXPECT_EQ(offered.version, 5u) << c.name;
        }
    }
    // An answer without the offer is reported by an exception, not by a result code, so callers
    // have to handle both.
    FirmwareService noOffer(service(Fault::NoOffer));
    OfferedFirmware offered;
    try {
        TARN_offered_firmware("42", offered, endpointOf(noOffer));
        ADD_FAILURE();
    } catch (const LogicException& e) {
        EXPECT_EQ(std::string(e.what()), "Unknown tag 8013");
    }
    EXPECT_EQ(offered.version, 0u);

    // A malformed serial gives -9 before any connection is opened, which the zero connection count
    // confirms.
    FirmwareService unused(service());
    EXPECT_EQ(TARN_offered_firmware("12345678901234567", offered, endpointOf(unused)), -9);
    EXPECT_EQ(TARN_offered_firmware("12x", offered, endpointOf(unused)), -9);
    EXPECT_EQ(unused.connections(), 0u);
    // Only the port changes, so the distinct result -16 comes from failing to connect, not from a
    // failed exchange.
    TarnEndpoint closed = endpointOf(unused);
    closed.port = 1;
    EXPECT_EQ(TARN_offered_firmware("42", offered, closed), -16);
}

TEST(TarnClient, DownloadTakesOneConnectionPerPartInOrder) {
    FirmwareService s(service());
    std::ostringstream out;
    ASSERT_EQ(TARN_download_firmware(out, "123", 0, endpointOf(s)), 0);
    Bytes expected;
    // The loop binds to a data member of the temporary configuration, which keeps the whole
    // temporary alive until the loop ends; a getter returning a reference would not.
    for (const auto& p : service().parts) expected.insert(expected.end(), p.begin(), p.end());
    const std::string image = out.str();
    EXPECT_EQ(Bytes(image.begin(), image.end()), expected);
    EXPECT_EQ(s.connections(), 3u);
    const auto requests = s.requests();
    ASSERT_EQ(requests.size(), 3u);
    // The first request names the version asked for; the later ones the version offered.
    const std::uint32_t versions[] = {0, 1700001234, 1700001234};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].tag, 8003);
        EXPECT_EQ(requests[i].part, i + 1);
        EXPECT_EQ(requests[i].partBytes, 1u);
        EXPECT_EQ(requests[i].version, versions[i]);
    }
}

// A failure does not take back parts already written, so a caller must discard the stream unless
// the result is 0. With NeverLastPart, 100 + 101 = 201 bytes are in it when the download fails.
TEST(TarnClient, DownloadFaultsStopWithAFailure) {
    const struct {
        const char* name;
        Fault fault;
        std::size_t partsWritten;
    } cases[] = {
        {"repeated part", Fault::RepeatPart, 1},
        {"part out of order", Fault::PartOutOfOrder, 1},
        {"bad padding", Fault::BadPadding, 0},
        {"silence", Fault::Silence, 0},
        {"never the last part", Fault::NeverLastPart, 2},
        {"server error", Fault::ErrorResult, 0},
    };
    for (const auto& c : cases) {
        FirmwareService s(service(c.fault));
        std::ostringstream out;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(TARN_download_firmware(out, "123", 0, endpointOf(s, 500)), -1) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.name;
        std::size_t expected = 0;
        for (std::size_t i = 0; i < c.partsWritten; ++i) expected += 100 + i;
        EXPECT_EQ(out.str().size(), expected) << c.name;
    }
    FirmwareService s(service());
    std::ostringstream broken;
    // A stream in this state ignores writes, so the download has to notice that and fail even
    // though the service answers correctly. An empty serial still gives -9, ahead of the stream
    // failure.
    broken.setstate(std::ios::badbit);
    EXPECT_EQ(TARN_download_firmware(broken, "123", 0, endpointOf(s)), -1);
    EXPECT_EQ(TARN_download_firmware(broken, "", 0, endpointOf(s)), -9);
}

}  // namespace
}  // namespace vestra
