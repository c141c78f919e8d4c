#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vestra {

class ByteStream;
class DeviceProperties;
struct FDOSenderConfig;

// What command serialisers read of the device's cached properties.
struct SerializerProperties {
    // The capability word of the wide model answer (0xF7).
    std::uint64_t flags = 0;
    // The largest command the device accepts, in bytes.
    std::uint16_t maxCmdLength = 0;
    // Width of one graphic line in bytes.
    std::uint8_t maxDrawLineWidth = 0;

    // Text fields of the line and item commands may fill the free frame.
    bool flagBit23() const { return ((flags >> 23) & 1) != 0; }
    // Clear: the commands 0xC3 and 0xC5 leave out their print-flags byte.
    bool flagBit37() const { return ((flags >> 37) & 1) != 0; }
};

// The abstract device: who is logged in, the passwords of the device's three users, automatic
// reconnection and the operations every device object offers. The device registers itself with
// its protocol, and serialisers reach it through ProtocolInfo::device. Filling the properties
// may run further commands on the same thread under the protocol's recursive mutex, and may
// throw BadCommandResultException, which ends the command being serialised with that code.
//
// The fields have no lock: calls of the setters must not overlap on one device object.
class DeviceContext {
  public:
    // User types are the device's user numbers (rows of its table 2).
    enum : std::uint8_t { kTaxInspector = 0, kOperator = 1, kSysAdmin = 30 };

    // Passwords from the settings (commands/default_settings.hpp), user type 30.
    DeviceContext();
    virtual ~DeviceContext();

    virtual SerializerProperties getSerializerProperties() = 0;

    // Room left in the frame for a command's text: (maxCmdLength when above 255, else 254)
    // minus the bytes already in the stream, framing bytes included.
    virtual std::int64_t getFreeFrameSpace(const ByteStream& stream);

    virtual std::uint64_t readTable8Value() = 0;
    virtual std::string getOperatorName() = 0;
    virtual void setOperatorName(const std::string& name) = 0;
    virtual std::string getSysAdminName() = 0;
    virtual void setSysAdminName(const std::string& name) = 0;
    // Whether a command that failed with `code` may be sent again, after trying to remove the
    // cause.
    virtual bool recoverFromError(std::int32_t code) = 0;

    virtual std::uint8_t getUserType() const;
    // A different value is stored and the password applied.
    virtual void setUserType(std::uint8_t userType);
    // The password of the current user type.
    virtual std::int32_t getCurrentPassword() const;
    virtual std::string getCurrentUserName();
    virtual bool getAutoReconnect() const;
    virtual void setAutoReconnect(bool on);
    virtual std::chrono::milliseconds getDuration() const;
    virtual void setDuration(std::chrono::milliseconds duration);
    virtual std::int32_t getIntSetting() const;
    virtual void setIntSetting(std::int32_t value);
    virtual std::uint8_t getByteSetting() const;
    virtual void setByteSetting(std::uint8_t value);

    virtual std::string getTable5String(std::uint8_t n) = 0;
    virtual void setTable5String(std::uint8_t n, const std::string& text) = 0;
    virtual std::string getTable6String(std::uint8_t n) = 0;
    virtual void setTable6String(std::uint8_t n, const std::string& text) = 0;
    virtual std::uint64_t getTable6Int(std::uint8_t n) = 0;
    virtual void setTable6Int(std::uint8_t n, std::uint16_t value) = 0;
    virtual std::uint8_t getDeviceKind() = 0;
    virtual void noop() = 0;
    // Loads what the cache lacks first.
    virtual DeviceProperties& getDeviceProperties() = 0;
    virtual bool startOfdExchange(std::uint64_t periodSeconds) = 0;
    virtual void stopOfdExchange() = 0;
    virtual void setOfdConfig(const FDOSenderConfig& config) = 0;
    virtual FDOSenderConfig getOfdConfig() = 0;
    // A text for a result code; never throws.
    virtual std::string getErrorDescription(std::int32_t code) = 0;
    // Puts the password of the current user type on the command facade.
    virtual void applyPassword() = 0;

    std::int32_t getPassword() const { return password_; }
    std::int32_t getSysAdminPassword() const { return sysAdminPassword_; }
    std::int32_t getTaxPassword() const { return taxPassword_; }
    // Each stores a different value, then applies the passwords in every case.
    void setPassword(std::int32_t password);
    void setSysAdminPassword(std::int32_t password);
    void setTaxPassword(std::int32_t password);
    // 0: tax inspector's, 30: system administrator's, any other: operator's.
    std::int32_t getPasswordFor(std::uint8_t userType) const;

    // Alignment codes of alignText.
    static constexpr int kAlignNone = 0;
    static constexpr int kAlignLeft = 1;
    static constexpr int kAlignCenter = 2;
    static constexpr int kAlignRight = 3;
    // `text` padded with blanks to the characters per line of device font `font` (from 1).
    // Throws OutOfRangeException for an unknown font or a text longer than the line. Defined
    // beside the device properties it reads (device/device_context_text.cpp).
    std::string alignText(const std::string& text, int alignment, std::uint8_t font);

  private:
    std::uint8_t userType_ = kSysAdmin;
    bool autoReconnect_ = false;
    std::chrono::milliseconds duration_{1000};
    std::int32_t intSetting_ = 3;
    std::uint8_t byteSetting_ = 1;
    std::int32_t password_;
    std::int32_t sysAdminPassword_;
    std::int32_t taxPassword_;
};

}  // namespace vestra
