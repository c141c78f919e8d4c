/*
 * Runs sample JSON-RPC messages through the log masking and compares the serialized result with
 * the expected text. One pass hides values by the method name or key found in the message itself;
 * a second one hides the results of answers by looking at the requests they belong to.
 */
#include "classic/rpc/rpc_log_mask.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace {

TEST(RpcLogMask, CredentialValuesNeverReachTheLogText) {
    const struct {
        const char* message;
        const char* logged;
    } cases[] = {
        {R"({"jsonrpc":"2.0","method":"Set_Password","params":[1234]})",
         R"({"jsonrpc":"2.0","method":"Set_Password","params":"********"})"},
        {R"({"jsonrpc":"2.0","method":"Set_Token","params":{"value":"s3cr3t"}})",
         R"({"jsonrpc":"2.0","method":"Set_Token","params":"********"})"},
        {R"([{"jsonrpc":"2.0","method":"GetECRStatus","params":{"Password":30,"Department":2}}])",
         R"([{"jsonrpc":"2.0","method":"GetECRStatus","params":{"Password":"********","Department":2}}])"},
        {R"({"jsonrpc":"2.0","result":{"AuthData":"QUJD","ResultCode":0}})",
         R"({"jsonrpc":"2.0","result":{"AuthData":"********","ResultCode":0}})"},
        {R"({"jsonrpc":"2.0","method":"Set_Department","params":[1234]})",
         R"({"jsonrpc":"2.0","method":"Set_Department","params":[1234]})"},
    };
    // A secret setter loses its whole params, array or object alike, while a secret key loses only
    // its own value: Department next to Password stays 2.
    for (const auto& c : cases) {
        EXPECT_EQ(boost::json::serialize(vestra::masked_for_log(boost::json::parse(c.message))),
                  c.logged);
    }
    const auto batch = boost::json::parse(
        R"([{"jsonrpc":"2.0","method":"Get_Password"},{"jsonrpc":"2.0","method":"Get_Summ1"}])");
    auto answers =
        boost::json::parse(R"([{"jsonrpc":"2.0","result":30},{"jsonrpc":"2.0","result":5}])");
    // An answer does not say what was asked, so the requests are passed along: the first asks
    // Get_Password and its 30 is masked, the second asks Get_Summ1 and its 5 stays.
    vestra::mask_secret_reads(batch, answers);
    EXPECT_EQ(boost::json::serialize(answers),
              R"([{"jsonrpc":"2.0","result":"********"},{"jsonrpc":"2.0","result":5}])");
}

}  // namespace
