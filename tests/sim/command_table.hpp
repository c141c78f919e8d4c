#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/sim/device_state.hpp"
#include "tests/sim/sim_types.hpp"

namespace sim {

// A request as a handler sees it: the password (when the command carries one) is already
// checked and taken off the data.
struct CommandRequest {
    Protocol protocol = Protocol::V1;
    std::uint16_t key = 0;  // see serviceKey
    std::uint32_t password = 0;
    std::uint8_t operatorNumber = 0;  // of the password; 0 for commands without one
    std::span<const std::uint8_t> data;
};

using CommandHandler = std::function<Answer(const CommandRequest&, DeviceState&)>;

struct CommandEntry {
    bool password = false;    // a 4-byte operator password follows the code
    std::size_t minData = 0;  // fewer data bytes after the password: invalid command length
    CommandHandler handler;
};

// The commands the simulated device knows. Each command family registers its handlers in one
// function of its own file (registerStatusCommands, ...); registerAllCommands calls them all.
class CommandTable {
  public:
    void add(std::uint16_t key, CommandEntry entry) { entries_[key] = std::move(entry); }
    const CommandEntry* find(std::uint16_t key) const {
        auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : &it->second;
    }

  private:
    std::map<std::uint16_t, CommandEntry> entries_;
};

void registerStatusCommands(CommandTable& table);
void registerServiceCommands(CommandTable& table);
void registerPrintingCommands(CommandTable& table);
void registerGraphicsCommands(CommandTable& table);
void registerFsStatusCommands(CommandTable& table);
void registerFsExchangeCommands(CommandTable& table);
void registerFsDocumentCommands(CommandTable& table);
void registerReceiptCommands(CommandTable& table);
void registerShiftCommands(CommandTable& table);
void registerTableCommands(CommandTable& table);
void registerMarkingCommands(CommandTable& table);
void registerOnlinePaymentCommands(CommandTable& table);
void registerAllCommands(CommandTable& table);

// Little-endian field writers for answers.
class AnswerWriter {
  public:
    AnswerWriter& u8(std::uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    // The n least significant bytes of v, least significant first.
    AnswerWriter& le(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    AnswerWriter& bytes(std::span<const std::uint8_t> b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    AnswerWriter& text(std::string_view s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    AnswerWriter& date(const DeviceDate& d) { return u8(d.day).u8(d.month).u8(d.year); }
    AnswerWriter& time(const DeviceTime& t) { return u8(t.hour).u8(t.minute).u8(t.second); }
    Answer ok() { return Answer{result::ok, std::move(bytes_)}; }

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace sim
