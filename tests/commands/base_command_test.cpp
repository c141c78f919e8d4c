/*
 * Checks the bytes that commands write and the parts of them they report as secret. A table of
 * factories builds each kind of command, and one helper serialises it for comparison: the code
 * comes first, then a password if there is one, then fields of fixed width, low byte first.
 * Commands made from raw bytes go through the same table, because they must find their code and
 * password span in the bytes themselves. Further tests cover raw input too short to hold a code
 * and field values too large for their width.
 */
#include "commands/base_command.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "commands/base_response.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace base_command_test {

using Bytes = std::vector<std::uint8_t>;

// Serialises with a null second argument, so the commands tested here must not depend on it. The
// copy ends at endPosition, the end of what was written, and not at the end of the buffer.
Bytes serialized(const BaseCommand& command) {
    ByteStream stream(std::size_t{0});
    stream.reset();
    command.serialize(stream, nullptr);
    return Bytes(stream.buffer().begin(),
                 stream.buffer().begin() + static_cast<long>(stream.endPosition()));
}

TEST(BaseCommand, WritesCodesPasswordsAndFixedFields) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<BaseCommand>()> make;
        Bytes bytes;
        // Pairs of offset and length within the request. A password starts at 1 after a one-byte
        // code and at 2 after an FF code, which takes two bytes.
        std::vector<SecretSpan> secrets;
    } cases[] = {
        {"one-byte code", [] { return std::make_unique<BaseCommand>(0x11); }, {0x11}, {}},
        {"fiscal-storage code",
         [] { return std::make_unique<BaseCommand>(0xFF01); },
         {0xFF, 0x01},
         {}},
        {"template without password",
         [] { return std::make_unique<TemplateBaseCommand<0xFC, BaseResponse>>(); },
         {0xFC},
         {}},
        {"password command",
         [] { return std::make_unique<TemplatePasswordCommand<0x10, BaseResponse>>(0x04030201); },
         {0x10, 0x01, 0x02, 0x03, 0x04},
         {{1, 4}}},
        {"fiscal-storage password command",
         [] { return std::make_unique<TemplatePasswordCommand<0xFF01, BaseResponse>>(30); },
         {0xFF, 0x01, 30, 0, 0, 0},
         {{2, 4}}},
        {"password and a two-byte field",
         [] {
             // The field is 2 bytes wide, so 0x0123 follows the password as 23 01. It is not part
             // of the secret span.
             return std::make_unique<TemplatePasswordFieldsCommand<0x1A, BaseResponse, 2>>(30,
                                                                                           0x0123);
         },
         {0x1A, 30, 0, 0, 0, 0x23, 0x01},
         {{1, 4}}},
        {"money field",
         [] { return std::make_unique<TemplateFieldsCommand<0x77, BaseResponse, 5, 1>>(12345, 7); },
         {0x77, 0x39, 0x30, 0x00, 0x00, 0x00, 0x07},
         {}},
        {"service command without argument",
         [] { return std::make_unique<TemplateServiceCommand<0xF3>>(); },
         {0xFE, 0xF3, 0x00, 0x00, 0x00, 0x00},
         {}},
        {"raw fiscal-storage command",
         [] {
             // Nothing follows the two code bytes, so there is no password to report and the span
             // list stays empty.
             return std::make_unique<ProtocolRiderCommand>(Bytes{0xFF, 0x01});
         },
         {0xFF, 0x01},
         {}},
        {"raw one-byte command",
         [] { return std::make_unique<ProtocolRiderCommand>(Bytes{0xFC}); },
         {0xFC},
         {}},
        {"raw command with a password",
         [] {
             // The four bytes after the code are taken as the password, here 30. The trailing 07
             // is ordinary data and stays outside the span.
             return std::make_unique<ProtocolRiderCommand>(Bytes{0x11, 0x1E, 0, 0, 0, 0x07});
         },
         {0x11, 0x1E, 0, 0, 0, 0x07},
         {{1, 4}}},
        {"raw fiscal-storage command cut inside the password",
         [] {
             // Two of the four password bytes are present. The span shrinks to those two, so it
             // covers what is there and does not run past the end of the request.
             return std::make_unique<ProtocolRiderCommand>(Bytes{0xFF, 0x01, 0x1E, 0});
         },
         {0xFF, 0x01, 0x1E, 0},
         {{2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto command = c.make();
        EXPECT_EQ(serialized(*command), c.bytes);
        EXPECT_EQ(command->secretSpans(), c.secrets);
        EXPECT_TRUE(command->validate(nullptr));
    }
    // A leading FF takes the next byte into the code. Any other first byte is the whole code, so
    // FC 01 is command FC with 01 as data.
    EXPECT_EQ(ProtocolRiderCommand(Bytes{0xFF, 0x01}).code, 0xFF01);
    EXPECT_EQ(ProtocolRiderCommand(Bytes{0xFC, 0x01}).code, 0xFC);
}

TEST(BaseCommand, RawCommandNeedsACompleteCode) {
    // Empty input has no code at all, and a lone FF lacks its second byte. Both must be refused in
    // the constructor, before a command object exists.
    for (const Bytes& bytes : {Bytes{}, Bytes{0xFF}}) {
        try {
            ProtocolRiderCommand command(bytes);
            FAIL() << "accepted " << bytes.size() << " bytes";
        } catch (const BadCommandResultException& e) {
            EXPECT_EQ(e.code(), 126);
        }
    }
}

// The values sit on both sides of each limit: one byte holds up to 0xFF and five bytes up to
// 0xFFFFFFFFFF. Width 8 has a row of its own because a limit computed as 1 shifted by 64 bits
// would be undefined for a 64-bit type.
TEST(BaseCommand, FixedFieldsRefuseValuesThatDoNotFit) {
    struct Case {
        std::uint64_t value;
        std::size_t width;
        bool fits;
    } cases[] = {{0xFF, 1, true},
                 {0x100, 1, false},
                 {0xFFFFFFFFFFull, 5, true},
                 {0x10000000000ull, 5, false},
                 {UINT64_MAX, 8, true}};
    for (const Case& c : cases) {
        ByteStream stream(std::size_t{0});
        stream.reset();
        if (c.fits) {
            writeFixedField(stream, c.value, c.width);
            EXPECT_EQ(stream.endPosition(), c.width);
        } else {
            EXPECT_THROW(writeFixedField(stream, c.value, c.width), OutOfRangeException);
            // The check comes before the write, so a refused value leaves no partial field in the
            // stream.
            EXPECT_EQ(stream.endPosition(), 0u);
        }
    }
}

}  // namespace base_command_test
}  // namespace vestra
