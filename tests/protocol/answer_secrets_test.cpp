// The secret bytes an answer names, masked in the transport trace one "**" per byte wherever the
// framing puts them: V1 frames behind link control bytes, V1 plain transfer, V2 packets with
// stuffed bytes and a stuffed length; however the reads split the answer; and only while the
// command that named them runs.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "protocol/answer_secret_marks.hpp"
#include "protocol/protocol_v1.hpp"
#include "protocol/protocol_v2.hpp"
#include "protocol/response_head.hpp"
#include "tests/protocol/raw_command.hpp"
#include "tests/protocol/scripted_io.hpp"
#include "tests/protocol/scripted_protocol.hpp"
#include "tests/protocol/v1_wire.hpp"
#include "tests/protocol/v2_wire.hpp"

namespace vestra {
namespace answer_secrets_test {

using vestra_test::Bytes;
using vestra_test::ScriptedDevice;

// A raw command whose answer carries secrets at `answerSecrets`.
class SecretAnswerCommand : public vestra_test::RawCommand {
  public:
    SecretAnswerCommand(Bytes bytes, std::vector<SecretSpan> answerSecrets)
        : RawCommand(std::move(bytes)), answerSecrets_(std::move(answerSecrets)) {}
    void appendAnswerSecretSpans(std::vector<SecretSpan>& spans) const override {
        spans.insert(spans.end(), answerSecrets_.begin(), answerSecrets_.end());
    }

  private:
    std::vector<SecretSpan> answerSecrets_;
};

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The trace's incoming bytes, one text per byte ("06", "**"), over all its lines.
std::vector<std::string> readBytes(const std::string& trace) {
    std::vector<std::string> bytes;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("<- ")) continue;
        std::istringstream words(line.substr(3));
        for (std::string word; words >> word;) bytes.push_back(word);
    }
    return bytes;
}

// `wire` as the trace shows it with the bytes at `masked` (wire offsets) hidden.
std::vector<std::string> expectedBytes(const Bytes& wire, const std::vector<bool>& masked) {
    std::vector<std::string> bytes;
    for (std::size_t i = 0; i < wire.size(); ++i) {
        bytes.push_back(masked[i] ? "**" : fmt::format("{:02X}", wire[i]));
    }
    return bytes;
}

// Concatenates pieces of the wire, each masked or not.
struct Wire {
    Bytes bytes;
    std::vector<bool> masked;
    Wire& add(const Bytes& piece, bool secret) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        masked.insert(masked.end(), piece.size(), secret);
        return *this;
    }
};

struct V1 : vestra_test::ScriptedProtocol<ProtocolV1, 300> {
    void connect() {
        device->onWrite = [](ScriptedDevice& d, const Bytes& w) {
            if (w == Bytes{vestra_test::kEnq}) d.queue({vestra_test::kNak});
        };
        ASSERT_TRUE(protocol->connect());
        device->onWrite = nullptr;
        device->trace.str("");
    }
};

struct V2 : vestra_test::ScriptedProtocol<ProtocolV2, 300> {
    // The next packet id is 8.
    void connect() {
        device->onWrite = [](ScriptedDevice& d, const Bytes& w) {
            if (w == vestra_test::kV2Sync) d.queue(vestra_test::v2Packet(7, {}));
        };
        ASSERT_TRUE(protocol->connect());
        device->onWrite = nullptr;
        device->trace.str("");
    }
};

// The device end hands `wire` over in the given chunks after the request.
template <class Link>
void answerWith(Link& link, const std::vector<Bytes>& chunks) {
    link.device->onWrite = [chunks, sent = false](ScriptedDevice& d, const Bytes&) mutable {
        if (sent) return;  // the driver's ACK of the answer
        sent = true;
        for (const Bytes& chunk : chunks) d.queue(chunk);
    };
}

TEST(AnswerSecrets, V1FramesMaskTheNamedBytesAndTheLrcHoweverSplit) {
    const Bytes answer{0xF7, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const Bytes frame = vestra_test::v1Frame(answer);
    struct Case {
        const char* name;
        std::vector<SecretSpan> spans;
        Wire wire;
    };
    const Bytes head{0xFF, 0x06, 0x02, 0x07};  // a filler, ACK, STX, LEN
    const Case cases[] = {
        {"middle",
         {{3, 2}},
         Wire{}
             .add(head, false)
             .add({0xF7, 0x00, 0x11}, false)
             .add({0x22, 0x33}, true)
             .add({0x44, 0x55}, false)
             .add({frame.back()}, true)},
        {"to the end",
         {SecretSpan::answerFieldsOf(0xF7)},
         Wire{}
             .add(head, false)
             .add({0xF7, 0x00}, false)
             .add({0x11, 0x22, 0x33, 0x44, 0x55, frame.back()}, true)},
        // A span beyond this answer's end leaves it readable, the LRC too.
        {"beyond", {{7, 4}}, Wire{}.add(head, false).add(answer, false).add({frame.back()}, false)},
    };
    for (const Case& c : cases) {
        for (const auto& chunks : vestra_test::everySplit(c.wire.bytes)) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << chunks.size() << " reads");
            V1 v1;
            v1.connect();
            answerWith(v1, chunks);
            const auto r =
                v1.protocol->execute<BaseResponse>(SecretAnswerCommand({0xF7, 0x01}, c.spans));
            ASSERT_EQ(r.error, 0);
            EXPECT_EQ(readBytes(v1.device->trace.str()), expectedBytes(c.wire.bytes, c.wire.masked))
                << v1.device->trace.str();
        }
    }
}

TEST(AnswerSecrets, V1PlainTransferHasNoStartByteAndNoCheck) {
    V1 v1;
    v1.connect();
    v1.protocol->setPlainTransfer(true);
    const Wire wire =
        Wire{}.add({0x05, 0x69, 0x00}, false).add({0xAA, 0xBB}, true).add({0xCC}, false);
    answerWith(v1, {wire.bytes});
    const auto r = v1.protocol->execute<BaseResponse>(SecretAnswerCommand({0x69, 1}, {{2, 2}}));
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(readBytes(v1.device->trace.str()), expectedBytes(wire.bytes, wire.masked));
}

TEST(AnswerSecrets, V2PacketsMaskStuffedBytesWhole) {
    // The answer: code, result, a readable byte, the secret bytes (a start and an escape byte
    // among them, each stuffed to two), a readable byte.
    const Bytes secret{0x8F, 0x01, 0x9F};
    Bytes answer{0x1F, 0x00, 0x42};
    answer.insert(answer.end(), secret.begin(), secret.end());
    answer.push_back(0x43);
    // The same with a body long enough that its LEN, 0x8F, is stuffed too.
    Bytes longAnswer = answer;
    longAnswer.insert(longAnswer.end() - 1, 0x8F - 2 - answer.size(), 0x00);
    for (const Bytes& body : {answer, longAnswer}) {
        SCOPED_TRACE(body.size());
        const auto len = static_cast<std::uint8_t>(body.size() + 2);
        const std::uint16_t crc = vestra_test::v2CrcOf(concat(Bytes{len, 0, 8, 0}, body));
        using vestra_test::v2Stuffed;
        const Wire wire = Wire{}
                              .add({0x8F}, false)
                              .add(v2Stuffed({len, 0, 8, 0}), false)
                              .add(v2Stuffed({0x1F, 0x00, 0x42}), false)
                              .add(v2Stuffed(secret), true)
                              .add(v2Stuffed(Bytes(body.begin() + 6, body.end())), false)
                              .add(v2Stuffed({static_cast<std::uint8_t>(crc),
                                              static_cast<std::uint8_t>(crc >> 8)}),
                                   true);
        ASSERT_EQ(wire.bytes, vestra_test::v2Packet(8, body));
        for (const auto& chunks :
             {std::vector<Bytes>{wire.bytes}, vestra_test::everySplit(wire.bytes)[1]}) {
            V2 v2;
            v2.connect();
            answerWith(v2, chunks);
            const auto r = v2.protocol->execute<BaseResponse>(
                SecretAnswerCommand({0x1F, 0x1E, 0, 0, 0, 2, 1, 0, 1}, {{3, secret.size()}}));
            ASSERT_EQ(r.error, 0);
            EXPECT_EQ(readBytes(v2.device->trace.str()), expectedBytes(wire.bytes, wire.masked))
                << v2.device->trace.str();
        }
    }
}

TEST(AnswerSecrets, OnlyTheCommandThatNamesThemIsMasked) {
    V1 v1;
    v1.connect();
    vestra_test::actAsV1Device(
        *v1.device, [](const Bytes& c) { return Bytes{c[0], 0x00, 0x31, 0x32, 0x33, 0x34}; });
    ASSERT_EQ(v1.protocol->execute<BaseResponse>(SecretAnswerCommand({0x69, 1}, {{2, 4}})).error,
              0);
    ASSERT_EQ(v1.protocol->execute<BaseResponse>(vestra_test::RawCommand({0x10})).error, 0);
    const std::string trace = v1.device->trace.str();
    EXPECT_NE(trace.find("<- 06 02 06 69 00 ** ** ** ** **\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("<- 06 02 06 10 00 31 32 33 34 12\n"), std::string::npos) << trace;
}

// A protocol that cannot tell where its answers lie masks every byte of a secret answer.
TEST(AnswerSecrets, WithoutAFramingEveryByteIsSecret) {
    const std::vector<SecretSpan> spans{{2, 1}};
    AnswerSecretMarks marks(nullptr, spans);
    for (std::uint8_t b : Bytes{0x06, 0x02, 0x03, 0x10, 0x00, 0x01, 0x12}) {
        EXPECT_TRUE(marks.isSecret(b));
    }
}

}  // namespace answer_secrets_test
}  // namespace vestra
