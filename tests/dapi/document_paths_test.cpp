// Paths to document kinds, and the parse answers of the kinds without commands.
#include "dapi/document_paths.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/dapi/dapi_session.hpp"

namespace vestra::dapi::test {
namespace {

// Shows that the first ten characters are skipped unread and the literal is then matched as a
// case-sensitive prefix. So "service/day/openxyz" still counts as day_open, while nine or eleven
// leading characters shift the literal and give unrecognised. Paths shorter than ten characters,
// even an empty one, are answered the same way.
TEST(DocumentPaths, LiteralMustStartAtTheEleventhCharacter) {
    struct Case {
        std::string path;
        document_kind kind;
    };
    const Case cases[] = {
        {"0123456789service/status", document_kind::status},
        {"0123456789service/status/and/more", document_kind::status},
        {"0123456789service/registration", document_kind::registration},
        {"0123456789service/day/open", document_kind::day_open},
        {"0123456789service/day/openxyz", document_kind::day_open},
        {"0123456789service/day/close", document_kind::day_close},
        {"0123456789operation/check", document_kind::check},
        {"0123456789operation/correction", document_kind::correction},
        {"operation/check", document_kind::unrecognised},
        {"012345678operation/check", document_kind::unrecognised},
        {"0123456789Xoperation/check", document_kind::unrecognised},
        {"service/status", document_kind::unrecognised},
        {"012345678", document_kind::unrecognised},
        {"", document_kind::unrecognised},
        {"0123456789Service/status", document_kind::unrecognised},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(path_to_document_kind(c.path), c.kind);
    }
}

// Covers the ways parse can end without producing commands: an unknown path gives 1, malformed
// JSON 2, a well-formed document of a kind without commands 9, and input its reader rejects 4096.
// The last two show that the input is read before the kind is turned down.
TEST(DocumentPaths, ParseAnswersOfKindsWithoutCommands) {
    struct Case {
        std::string path;
        std::string input;
        std::int32_t code;
        std::string message;
    };
    // Holds just enough members for the registration reader to accept it, so the answer is 9 and
    // not a reader failure.
    const std::string registration = R"({"type":"reg_report","user_name":"U","user_inn":"1",)"
                                     R"("tax_systems":1,"rnm":"2","cashier":"C","ofd_inn":"3"})";
    const std::string correction = R"({"correction_type":0,"operation_type":1,)"
                                   R"("correction_reason_document":{"date":"d"},"items":[],)"
                                   R"("tax_system_type":1})";
    const Case cases[] = {
        {"short", "", 1, R"({"code":1,"description":"Нет такого пути в API"})"},
        {path("service/registration"), registration, 9, R"({"code":9,"description":""})"},
        {path("operation/correction"), correction, 9, R"({"code":9,"description":""})"},
        {path("service/registration"), R"({"type":"registration"})", 4096,
         R"({"code":4096,"description":"unable to convert registration to registration_document_type"})"},
        {path("operation/correction"), R"({"operation_type":"in"})", 4096,
         R"({"code":4096,"description":"out of range"})"},
        {path("operation/check"), "{\"a\":", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.input);
        Session s;
        ASSERT_NE(s.open(c.path, c.input), nullptr);
        const Call parse = s.parse();
        EXPECT_EQ(parse.code, c.code);
        // An empty expected message means the text is not compared, because the wording after code
        // 2 comes from the JSON parser.
        if (!c.message.empty()) {
            EXPECT_EQ(parse.text, c.message);
        }
        // A failed parse must leave the caller's count alone; writing even 0 here would fail the
        // test.
        EXPECT_EQ(s.count(), Session::kUntouched);
        // A failed document still has a result: the call succeeds and the returned JSON carries
        // the error, with both input and result null.
        const Call result = s.result();
        EXPECT_EQ(result.code, 0);
        EXPECT_NE(
            result.text.find(R"({"status":"error","error":{"code":)" + std::to_string(c.code)),
            std::string::npos)
            << result.text;
        EXPECT_NE(result.text.find(R"("input":null,"result":null})"), std::string::npos);
    }
}

TEST(DocumentPaths, BadJsonInputReportsTheParserMessage) {
    Session s;
    s.open(path("operation/check"), "{\"items\": [");
    const Call parse = s.parse();
    EXPECT_EQ(parse.code, 2);
    EXPECT_NE(parse.text.find(R"({"code":2,"description":")"), std::string::npos);
    // Being longer than the same envelope with an empty description proves that some parser
    // message was put in, without fixing its wording.
    EXPECT_GT(parse.text.size(), std::string(R"({"code":2,"description":""})").size());
}

TEST(DocumentPaths, StatusNeverReadsItsInput) {
    Session s;
    // The same kind of text gives code 2 for a check; here parse succeeds and the five status
    // commands are built.
    s.open(path("service/status"), "this is not json");
    EXPECT_EQ(s.parse().code, 0);
    EXPECT_EQ(s.count(), 5u);
}

}  // namespace
}  // namespace vestra::dapi::test
