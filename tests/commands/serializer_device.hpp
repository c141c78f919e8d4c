#pragma once

// A device object that only knows what command serialisers read: the capability word, the
// largest command length and the graphic line width. Tests hand it to a protocol with
// PrinterProtocol::setDevice to run the device-dependent request rules over a real link;
// whatever else a serialiser asked of it would fail the test.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "commands/device_context.hpp"
#include "device/fdo_sender_config.hpp"
#include "protocol/exceptions.hpp"

namespace vestra::test {

class SerializerDevice : public DeviceContext {
  public:
    explicit SerializerDevice(SerializerProperties properties) : properties(properties) {}

    // A device with or without capability bit 23 (text up to the free frame) and this largest
    // command length.
    SerializerDevice(bool bit23, std::uint16_t maxCmdLength) {
        properties.flags = bit23 ? (1ULL << 23) : 0;
        properties.maxCmdLength = maxCmdLength;
    }

    SerializerProperties getSerializerProperties() override {
        if (failure != 0) throw BadCommandResultException(failure);
        return properties;
    }

    // What a serialiser must not ask for fails the test.
    std::uint64_t readTable8Value() override { unused(); }
    std::string getOperatorName() override { unused(); }
    void setOperatorName(const std::string&) override { unused(); }
    std::string getSysAdminName() override { unused(); }
    void setSysAdminName(const std::string&) override { unused(); }
    bool recoverFromError(std::int32_t) override { unused(); }
    std::string getTable5String(std::uint8_t) override { unused(); }
    void setTable5String(std::uint8_t, const std::string&) override { unused(); }
    std::string getTable6String(std::uint8_t) override { unused(); }
    void setTable6String(std::uint8_t, const std::string&) override { unused(); }
    std::uint64_t getTable6Int(std::uint8_t) override { unused(); }
    void setTable6Int(std::uint8_t, std::uint16_t) override { unused(); }
    std::uint8_t getDeviceKind() override { unused(); }
    void noop() override { unused(); }
    DeviceProperties& getDeviceProperties() override { unused(); }
    bool startOfdExchange(std::uint64_t) override { unused(); }
    void stopOfdExchange() override { unused(); }
    void setOfdConfig(const FDOSenderConfig&) override { unused(); }
    FDOSenderConfig getOfdConfig() override { unused(); }
    std::string getErrorDescription(std::int32_t) override { unused(); }
    void applyPassword() override {}

    SerializerProperties properties;
    // The result of a model command that fails while the properties are loaded; 0: none fails.
    std::int32_t failure = 0;

  private:
    [[noreturn]] static void unused() { throw std::logic_error("not used by serialisers"); }
};

}  // namespace vestra::test
