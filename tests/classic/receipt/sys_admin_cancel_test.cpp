// Cancelling a receipt whoever opened it, by the passwords of the operator table.
#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "linkwork/log_sink.hpp"
#include "tests/classic/receipt/receipt_bench.hpp"

namespace vestra {
namespace sys_admin_cancel_test {

using test::le;
using test::ReceiptBench;

constexpr std::uint16_t kRows = 30;
// Passwords that stand out in a hex trace (bytes nn 4D 3C 00) and as decimal text.
constexpr std::uint32_t kPasswordBase = 0x003C4D00;
constexpr std::uint32_t kAdminPassword = 30;
constexpr std::uint32_t kClientPassword = 1;

std::uint32_t rowPassword(std::uint16_t row) { return kPasswordBase + row; }

// An operator table of 30 rows; row n holds a password that the device knows as operator n.
sim::DeviceState thirtyOperators() {
    sim::DeviceState state;
    auto& table = state.tables.at(2);
    table.rowCount = kRows;
    table.values.clear();
    state.passwords = {{kClientPassword, 1}, {kAdminPassword, kRows}};
    for (std::uint16_t row = 1; row <= kRows; ++row) {
        const auto bytes = le(rowPassword(row), 4);
        table.values[{row, 1}] = bytes;
        state.passwords[rowPassword(row)] = static_cast<std::uint8_t>(row);
    }
    return state;
}

// Every line of the shared log output while it lives.
class TraceCapture {
  public:
    TraceCapture() : sink_(std::make_shared<Sink>()) { linkwork::getDistSink()->add_sink(sink_); }
    ~TraceCapture() { linkwork::getDistSink()->remove_sink(sink_); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::string text() const {
        std::lock_guard lock(sink_->lines);
        return sink_->all;
    }

  private:
    struct Sink : spdlog::sinks::base_sink<std::mutex> {
        std::mutex lines;
        std::string all;
        void sink_it_(const spdlog::details::log_msg& msg) override {
            std::lock_guard lock(lines);
            all.append(msg.payload.begin(), msg.payload.end());
            all += '\n';
        }
        void flush_() override {}
    };
    std::shared_ptr<Sink> sink_;
};

struct Sent {
    std::size_t reads = 0;
    std::vector<std::uint32_t> cancels;  // passwords of the 88 requests
};

Sent sentBy(const ReceiptBench& bench) {
    Sent sent;
    for (const auto& r : bench.device.requests()) {
        if (r.code == 0x1F) ++sent.reads;
        if (r.code == 0x88) sent.cancels.push_back(r.password.value_or(0));
    }
    return sent;
}

// The receipt of the operator of row 3 is cancelled at row 3: three reads, three cancels; the
// client's password is in force again afterwards, and no password reaches the trace.
TEST(SysAdminCancelCheck, TriesTheOperatorsInTurnUpToTheOpener) {
    for (const auto protocol : {sim::Protocol::V1, sim::Protocol::V2}) {
        SCOPED_TRACE(sim::protocolName(protocol));
        ReceiptBench bench(thirtyOperators(), protocol);
        classic_interface& ci = bench.ci;
        ci.Set_Password(rowPassword(3));
        ci.Set_Quantity(1);
        ci.Set_Price(100);
        ASSERT_EQ(ci.Sale(), 0) << ci.Get_ResultCodeDescription();
        ci.Set_Password(kClientPassword);
        bench.device.clearRequests();

        TraceCapture trace;
        ASSERT_EQ(ci.SysAdminCancelCheck(), 0) << ci.Get_ResultCodeDescription();
        EXPECT_FALSE(bench.device.state().receiptOpen);
        const Sent sent = sentBy(bench);
        EXPECT_EQ(sent.reads, 3u);
        EXPECT_EQ(sent.cancels,
                  (std::vector<std::uint32_t>{rowPassword(1), rowPassword(2), rowPassword(3)}));

        bench.device.clearRequests();
        ASSERT_EQ(ci.Beep(), 0);
        EXPECT_EQ(bench.device.requests().at(0).password, kClientPassword);

        const std::string logged = trace.text();
        EXPECT_NE(logged.find("1F"), std::string::npos) << "no hex trace captured";
        EXPECT_EQ(logged.find("4D 3C 00"), std::string::npos) << logged;
        EXPECT_EQ(logged.find("4D3C00"), std::string::npos) << logged;
        for (std::uint16_t row = 1; row <= 3; ++row) {
            EXPECT_EQ(logged.find(std::to_string(rowPassword(row))), std::string::npos);
        }
    }
}

TEST(SysAdminCancelCheck, GivesUpAfterTheLastRow) {
    struct Case {
        const char* name;
        bool receiptOpen;
        std::uint32_t adminPassword;
        std::size_t requests;  // all of them
        std::size_t cancels;
    };
    // A wrong administrator password fails every read (79): no cancel is tried at all.
    const Case cases[] = {
        {"no receipt", false, kAdminPassword, 0, kRows},
        {"receipt of an unknown operator", true, kAdminPassword, 0, kRows},
        {"wrong administrator password", true, 99, kRows, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::DeviceState state = thirtyOperators();
        state.receiptOpen = c.receiptOpen;
        state.receiptOperator = 31;
        ReceiptBench bench(state);
        classic_interface& ci = bench.ci;
        ci.Set_SysAdminPassword(c.adminPassword);
        EXPECT_EQ(ci.SysAdminCancelCheck(), -8);
        EXPECT_EQ(ci.Get_ResultCode(), -8);
        const Sent sent = sentBy(bench);
        EXPECT_EQ(sent.cancels.size(), c.cancels);
        if (c.requests != 0) {
            EXPECT_EQ(bench.device.requests().size(), c.requests);
            for (const auto& r : bench.device.requests()) {
                EXPECT_EQ(r.password, c.adminPassword);
            }
        } else {
            EXPECT_EQ(sent.reads, kRows);
        }
        EXPECT_EQ(bench.device.state().receiptOpen, c.receiptOpen);

        bench.device.clearRequests();
        ASSERT_EQ(ci.Beep(), 0);
        EXPECT_EQ(bench.device.requests().at(0).password, kClientPassword);
    }
}

// Any other failure of a table read ends the method with it.
TEST(SysAdminCancelCheck, AnotherReadFailureEndsIt) {
    sim::DeviceState state = thirtyOperators();
    state.tables.at(2).rowCount = 2;
    state.receiptOpen = true;
    state.receiptOperator = 31;
    ReceiptBench bench(state);
    EXPECT_EQ(bench.ci.SysAdminCancelCheck(), 0x33);  // row 3 does not exist
    EXPECT_EQ(sentBy(bench).cancels.size(), 2u);
}

}  // namespace sys_admin_cancel_test
}  // namespace vestra
