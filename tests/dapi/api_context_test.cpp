// The configuration JSON of a context, the passwords it puts into requests, and the log line
// that must never show them.
#include "dapi/api_context.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "commands/default_settings.hpp"
#include "tests/dapi/dapi_session.hpp"
#include "tests/protocol/log_lines.hpp"

namespace vestra::dapi::test {
namespace {

// Each member is judged on its own, while the text stands or falls as a whole. A quoted,
// fractional, boolean or null value leaves that member at its default, and so does
// 18446744073709551615 (2^64 - 1). The trailing comma in the last case makes the text invalid
// JSON, so even its well-formed admin_password of 1 is dropped. Of the wider integers that are
// taken, 4294967297 is 2^32 + 1 and leaves 1, and -1 leaves 0xFFFFFFFF.
TEST(ApiConfig, UnusableTextsAndMembersKeepTheDefaults) {
    struct Case {
        const char* config;
        std::uint32_t admin, user, fsTable;
    };
    // The password defaults come from the settings, so the cases follow them if they change; the
    // default table number 18 is written out in the cases.
    const std::uint32_t admin = settings::sysAdminPassword();
    const std::uint32_t user = settings::operatorPassword();
    const Case cases[] = {
        {nullptr, admin, user, 18},
        {"not json", admin, user, 18},
        {"[1,2]", admin, user, 18},
        {R"({"admin_password":"77"})", admin, user, 18},
        {R"({"admin_password":77.0})", admin, user, 18},
        {R"({"admin_password":true,"user_password":null})", admin, user, 18},
        {R"({"admin_password":18446744073709551615})", admin, user, 18},
        {R"({"admin_password":77})", 77, user, 18},
        {R"({"admin_password":77,"user_password":5,"fs_table":3,"other":1})", 77, 5, 3},
        // The low 32 bits of a wider integer, also of a negative one.
        {R"({"admin_password":4294967297,"fs_table":-1})", 1, user, 0xFFFFFFFF},
        {R"({"admin_password":1,})", admin, user, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config != nullptr ? c.config : "NULL");
        const api_config config = read_api_config(c.config);
        EXPECT_EQ(config.admin_password, c.admin);
        EXPECT_EQ(config.user_password, c.user);
        EXPECT_EQ(config.fs_table, c.fsTable);
    }
}

TEST(ApiConfig, AdministratorPasswordGoesIntoEveryRequest) {
    // 305419896 is 0x12345678, so the low byte comes first in the request: 78 56 34 12.
    Session configured(R"({"admin_password":305419896})");
    configured.open(path("service/status"));
    ASSERT_EQ(configured.parse().code, 0);
    for (std::size_t i = 0; i < configured.count(); ++i) {
        const Bytes request = configured.request(i);
        // Two command bytes and four password bytes; the next check skips the first two.
        ASSERT_EQ(request.size(), 6u);
        EXPECT_EQ(Bytes(request.begin() + 2, request.end()), hex("78 56 34 12"));
    }
    Session defaults;
    defaults.open(path("service/status"));
    ASSERT_EQ(defaults.parse().code, 0);
    // The literal ties this check to a default administrator password of 30 (1E), unlike the first
    // test, which reads it from the settings.
    EXPECT_EQ(defaults.request(0), hex("FF 01 1E 00 00 00"));
}

TEST(ApiConfig, LogLineMasksBothPasswords) {
    // Capture has to start before the session exists, because the line under test is written while
    // its context is created.
    vestra_test::LogLines log;
    Session s(R"({"admin_password":424242,"user_password":737373,"fs_table":18})");
    EXPECT_TRUE(log.containsPart(
        R"(dapi_fr_init(config: {"admin_password":"********","user_password":"********","fs_table":18}))"));
    EXPECT_FALSE(log.containsPart("424242"));
    EXPECT_FALSE(log.containsPart("737373"));
    // A cut-off text can't be masked member by member, so a fixed phrase stands in the line and
    // the password in the raw text stays out of it.
    Session broken(R"({"admin_password":424242,)");
    EXPECT_TRUE(log.containsPart("dapi_fr_init(config: (not a JSON object))"));
    EXPECT_FALSE(log.containsPart("424242"));
    Session none;
    EXPECT_TRUE(log.containsPart("dapi_fr_init(config: NULL)"));
}

}  // namespace
}  // namespace vestra::dapi::test

namespace vestra::dapi::test {
namespace {

TEST(EngineLog, OneLinePerCallWithItsResult) {
    vestra_test::LogLines log;
    Session s;
    // A path that can't be resolved makes parse answer 1. The document stays usable after that:
    // asking for a command output gives 3, and the result call still succeeds with 0.
    dapi_fr_document* document = s.open("short", "");
    s.parse();
    s.output(0);
    s.result();
    const std::string doc = fmt::format("{}", fmt::ptr(document));
    // The line is checked in two pieces because the context pointer printed between them is not at
    // hand here.
    EXPECT_TRUE(log.containsPart("dapi_fr_doc_open(context: "));
    EXPECT_TRUE(log.containsPart(",path: short)"));
    EXPECT_TRUE(log.contains("dapi_fr_doc_parse(document: " + doc + ") -> 1"));
    EXPECT_TRUE(log.contains("dapi_fr_doc_command_output(document: " + doc + ") -> 3"));
    EXPECT_TRUE(log.contains("dapi_fr_doc_result(document: " + doc + ") -> 0"));
}

TEST(EngineLog, FailedBuildIsLoggedAsAnError) {
    vestra_test::LogLines log;
    Session s;
    // Path and JSON are both valid here; the build stops at converting the value, and the message
    // names the offending text and the target type.
    s.open(path("operation/check"), R"({"operation_type":"sideways"})");
    EXPECT_EQ(s.parse().code, 4096);
    EXPECT_TRUE(log.contains(
        "dapi_fr_doc_parse: unable to create document context: unable to convert sideways to "
        "check_document_operation_type"));
}

}  // namespace
}  // namespace vestra::dapi::test
