#pragma once

// A device object that only knows what command serialisers read: the capability word, the
// largest command length and the graphic line width. Tests hand it to a protocol with
// PrinterProtocol::setDevice to run the device-dependent request rules over a real link.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "commands/device_context.hpp"
#include "device/fdo_sender_config.hpp"

namespace vestra::test {

class SerializerDevice : public DeviceContext {
  public:
    explicit SerializerDevice(SerializerProperties properties) : properties(properties) {}

    SerializerProperties getSerializerProperties() override { return properties; }

    std::uint64_t readTable8Value() override { return 0; }
    std::string getOperatorName() override { return {}; }
    void setOperatorName(const std::string&) override {}
    std::string getSysAdminName() override { return {}; }
    void setSysAdminName(const std::string&) override {}
    bool recoverFromError(std::int32_t) override { return false; }
    std::string getTable5String(std::uint8_t) override { return {}; }
    void setTable5String(std::uint8_t, const std::string&) override {}
    std::string getTable6String(std::uint8_t) override { return {}; }
    void setTable6String(std::uint8_t, const std::string&) override {}
    std::uint64_t getTable6Int(std::uint8_t) override { return 0; }
    void setTable6Int(std::uint8_t, std::uint16_t) override {}
    std::uint8_t getDeviceKind() override { return 0; }
    void noop() override {}
    DeviceProperties& getDeviceProperties() override {
        throw std::logic_error("the serialiser test device has no property cache");
    }
    bool startOfdExchange(std::uint64_t) override { return false; }
    void stopOfdExchange() override {}
    void setOfdConfig(const FDOSenderConfig&) override {}
    FDOSenderConfig getOfdConfig() override { return {}; }
    std::string getErrorDescription(std::int32_t) override { return {}; }
    void applyPassword() override {}

    SerializerProperties properties;
};

}  // namespace vestra::test
