/*
 * Answers requests as the simulated device would and records them for tests to inspect. takeFaults
 * decides what goes wrong with one unit; execute takes that decision with the command bytes,
 * records and parses the request, and answers from the busy fault, an override or the command
 * table, in that order. State, faults, overrides, table and recorded requests share one
 * non-recursive mutex. Command handlers and the callbacks of updateState and updateFaults run with
 * it held, so they must not call the simulator's public methods.
 */
#include "tests/sim/device_simulator.hpp"

#include <utility>

namespace sim {

const char* protocolName(Protocol protocol) { return protocol == Protocol::V2 ? "v2" : "v1"; }

namespace {

struct ParsedCommand {
    std::uint16_t key = 0;
    std::uint16_t code = 0;
    std::optional<std::uint8_t> subcode;
    std::vector<std::uint8_t> echo;  // the code bytes an answer starts with
    std::span<const std::uint8_t> rest;
    bool complete = true;  // false: FF or FE without the byte that must follow
};

// `command` must not be empty, and `rest` points into it, so the result must not outlive those
// bytes. 11 01 02 gives key 0x11 and rest 01 02; FF 45 01 gives key 0xFF45, echo FF 45 and rest
// 01; FE 07 gives code 0xFE, subcode 7 and echo FE.
ParsedCommand parse(std::span<const std::uint8_t> command) {
    ParsedCommand p;
    const std::uint8_t first = command[0];
    if (first == 0xFF || first == 0xFE) {
        p.echo = {first};
        if (command.size() < 2) {
            p.complete = false;
            p.code = first;
            return p;
        }
        if (first == 0xFF) {
            p.code = p.key = static_cast<std::uint16_t>(0xFF00 | command[1]);
            p.echo.push_back(command[1]);
        } else {
            // The service family's answers echo FE alone.
            p.code = 0xFE;
            p.subcode = command[1];
            p.key = serviceKey(command[1]);
        }
        p.rest = command.subspan(2);
    } else {
        p.code = p.key = first;
        p.echo = {first};
        p.rest = command.subspan(1);
    }
    return p;
}

// Spends one use of a fault: 0 is off, a positive count goes down by one, and a negative one
// stays, so that fault applies until it is changed. From 2, two calls return true and the third
// false.
bool take(int& counter) {
    if (counter == 0) return false;
    if (counter > 0) --counter;
    return true;
}

std::uint32_t readLe32(std::span<const std::uint8_t> b) {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

}  // namespace

DeviceSimulator::DeviceSimulator() : DeviceSimulator(DeviceState{}) {}

DeviceSimulator::DeviceSimulator(DeviceState initial) : state_(std::move(initial)) {
    registerAllCommands(table_);
}

DeviceState DeviceSimulator::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void DeviceSimulator::updateState(const std::function<void(DeviceState&)>& change) {
    std::lock_guard lock(mutex_);
    change(state_);
}

Faults DeviceSimulator::faults() const {
    std::lock_guard lock(mutex_);
    return faults_;
}

void DeviceSimulator::setFaults(const Faults& faults) {
    std::lock_guard lock(mutex_);
    faults_ = faults;
}

void DeviceSimulator::updateFaults(const std::function<void(Faults&)>& change) {
    std::lock_guard lock(mutex_);
    change(faults_);
}

void DeviceSimulator::overrideAnswer(std::uint16_t key, Answer answer) {
    std::lock_guard lock(mutex_);
    overrides_[key] = std::move(answer);
}

void DeviceSimulator::overrideRawAnswer(std::uint16_t key, std::vector<std::uint8_t> answerBytes) {
    std::lock_guard lock(mutex_);
    overrides_[key] = std::move(answerBytes);
}

void DeviceSimulator::clearOverrides() {
    std::lock_guard lock(mutex_);
    overrides_.clear();
}

void DeviceSimulator::setCommand(std::uint16_t key, CommandEntry entry) {
    std::lock_guard lock(mutex_);
    table_.add(key, std::move(entry));
}

std::vector<RecordedRequest> DeviceSimulator::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void DeviceSimulator::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

bool DeviceSimulator::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The wait releases the mutex so that record can add requests. It counts the requests held
    // now, so clearRequests starts the count from zero again.
    return recorded_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

ActiveFaults DeviceSimulator::takeFaults(Unit unit) {
    std::lock_guard lock(mutex_);
    ActiveFaults a;
    a.splitDelay = faults_.splitDelay;
    a.busyResult = faults_.busyResult;
    // Silence returns before the other counters are touched, which keeps them for later units:
    // with silence 1 and busy 1, the first request is silent and the next one busy.
    if (take(faults_.silence)) {
        a.silence = true;
        return a;
    }
    const bool request = unit == Unit::V1Request || unit == Unit::V2Request;
    const bool frame = unit != Unit::V1Enq;
    a.split = take(faults_.split);
    if (take(faults_.slow)) {
        a.slow = true;
        a.slowDelay = faults_.slowDelay;
    }
    if (take(faults_.garbage)) {
        a.garbage = true;
        a.garbageBytes = faults_.garbageBytes;
    }
    if (frame) {
        a.badChecksum = take(faults_.badChecksum);
        a.drop = take(faults_.drop);
    }
    if (unit == Unit::V1Request) a.nak = take(faults_.nak);
    // With nak and busy both 1, the first V1 request takes the nak and the second the busy, so one
    // request does not use up both.
    if (request && !a.nak) a.busy = take(faults_.busy);
    if (unit == Unit::V1Enq || unit == Unit::V2Request) a.stale = take(faults_.stale);
    return a;
}

// The caller must hold the mutex. The returned reference points into requests_ and is valid until
// the next record or clearRequests.
RecordedRequest& DeviceSimulator::record(Protocol protocol, std::span<const std::uint8_t> command) {
    RecordedRequest r;
    r.protocol = protocol;
    r.raw.assign(command.begin(), command.end());
    if (!command.empty()) {
        const auto p = parse(command);
        r.code = p.code;
        r.subcode = p.subcode;
        r.data.assign(p.rest.begin(), p.rest.end());
        if (p.complete) {
            const auto* entry = table_.find(p.key);
            // Shorter data keeps its bytes and leaves the password unset, from which execute knows
            // to answer badLength.
            if (entry && entry->password && p.rest.size() >= 4) {
                r.password = readLe32(p.rest);
                r.data.erase(r.data.begin(), r.data.begin() + 4);
            }
        }
    }
    requests_.push_back(std::move(r));
    recorded_.notify_all();
    return requests_.back();
}

void DeviceSimulator::recordOnly(Protocol protocol, std::span<const std::uint8_t> command) {
    std::lock_guard lock(mutex_);
    record(protocol, command);
}

void DeviceSimulator::onConnectionOpened() {
    std::lock_guard lock(mutex_);
    state_.plainTransfer = false;
}

DeviceSimulator::Executed DeviceSimulator::execute(Protocol protocol,
                                                   std::span<const std::uint8_t> command,
                                                   const ActiveFaults& faults) {
    std::lock_guard lock(mutex_);
    Executed out;
    if (command.empty()) {
        record(protocol, command);
        out.plainTransfer = state_.plainTransfer;
        return out;
    }
    // Recorded before the checks below, so refused requests are listed too. `rec` stays valid
    // because the mutex is held to the end.
    const RecordedRequest& rec = record(protocol, command);
    const auto p = parse(command);

    // Each answer except a raw override is built here, so a raw one leaves lastError as it was.
    auto finish = [&](const Answer& a) {
        out.answer = p.echo;
        out.answer.push_back(a.result);
        out.answer.insert(out.answer.end(), a.data.begin(), a.data.end());
        // The error description command reports the last error, so it must not replace it.
        if ((a.result != result::ok || state_.lastErrorFollowsEveryAnswer) && p.key != 0x6B) {
            state_.lastError = a.result;
        }
        out.plainTransfer = state_.plainTransfer;
        return out;
    };

    if (!p.complete) return finish(Answer{result::badLength, {}});
    if (faults.busy) return finish(Answer{faults.busyResult, {}});
    // Overrides come before the table and the password check, so they also answer keys without a
    // command and requests with a wrong password.
    if (auto it = overrides_.find(p.key); it != overrides_.end()) {
        if (const auto* raw = std::get_if<std::vector<std::uint8_t>>(&it->second)) {
            out.answer = *raw;
            out.plainTransfer = state_.plainTransfer;
            return out;
        }
        return finish(std::get<Answer>(it->second));
    }
    const CommandEntry* entry = table_.find(p.key);
    if (!entry) return finish(Answer{result::notSupported, {}});

    CommandRequest req;
    req.protocol = protocol;
    req.key = p.key;
    std::span<const std::uint8_t> data = p.rest;
    if (entry->password) {
        if (!rec.password) return finish(Answer{result::badLength, {}});
        auto found = state_.passwords.find(*rec.password);
        if (found == state_.passwords.end()) return finish(Answer{result::badPassword, {}});
        req.password = *rec.password;
        req.operatorNumber = found->second;
        data = data.subspan(4);
    }
    // Counted after the password is cut off: with a password and minData 2, a request needs 6
    // bytes after its code.
    if (data.size() < entry->minData) return finish(Answer{result::badLength, {}});
    req.data = data;
    // The handler runs before finish reads plainTransfer, so a command that changes the switch
    // reports its new value.
    return finish(entry->handler(req, state_));
}

}  // namespace sim
