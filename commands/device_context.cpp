/*
 * Holds the login state shared by device objects: the current user type, three passwords and a few
 * plain settings. Changing the user type or a password stores it and then calls applyPassword,
 * through which the derived class passes the current password on.
 */
#include "commands/device_context.hpp"

#include "commands/default_settings.hpp"
#include "protocol/byte_stream.hpp"

namespace vestra {

// Stores the passwords without applying them, because applyPassword is pure virtual and cannot be
// dispatched to a derived class from here. The casts keep the 32 bits, so 4294967295 is held as
// -1.
DeviceContext::DeviceContext()
    : password_(static_cast<std::int32_t>(settings::operatorPassword())),
      sysAdminPassword_(static_cast<std::int32_t>(settings::sysAdminPassword())),
      taxPassword_(static_cast<std::int32_t>(settings::taxPassword())) {}

DeviceContext::~DeviceContext() = default;

std::int64_t DeviceContext::getFreeFrameSpace(const ByteStream& stream) {
    const std::uint16_t maxLength = getSerializerProperties().maxCmdLength;
    // A reported 255 or less, including 0, gives 254, while 256 is used as it is. With 10 bytes in
    // the stream, 254 leaves 244. The result is signed and goes negative when the stream is
    // already longer than the frame.
    const std::int64_t frame = maxLength > 255 ? maxLength : 254;
    return frame - static_cast<std::int64_t>(stream.endPosition());
}

std::uint8_t DeviceContext::getUserType() const { return userType_; }

void DeviceContext::setUserType(std::uint8_t userType) {
    // Setting the same type again does nothing, so it cannot be used to apply the password once
    // more.
    if (userType == userType_) return;
    userType_ = userType;
    applyPassword();
}

// Asks the virtual getUserType rather than the field, so an override also decides which password
// is used.
std::int32_t DeviceContext::getCurrentPassword() const { return getPasswordFor(getUserType()); }

std::string DeviceContext::getCurrentUserName() {
    // The tax inspector has no name of its own here and gets the operator's.
    return getUserType() == kSysAdmin ? getSysAdminName() : getOperatorName();
}

bool DeviceContext::getAutoReconnect() const { return autoReconnect_; }
void DeviceContext::setAutoReconnect(bool on) { autoReconnect_ = on; }
std::chrono::milliseconds DeviceContext::getDuration() const { return duration_; }
void DeviceContext::setDuration(std::chrono::milliseconds duration) { duration_ = duration; }
std::int32_t DeviceContext::getIntSetting() const { return intSetting_; }
void DeviceContext::setIntSetting(std::int32_t value) { intSetting_ = value; }
std::uint8_t DeviceContext::getByteSetting() const { return byteSetting_; }
void DeviceContext::setByteSetting(std::uint8_t value) { byteSetting_ = value; }

void DeviceContext::setPassword(std::int32_t password) {
    password_ = password;
    // Runs even when the changed password belongs to a user type other than the current one.
    applyPassword();
}

void DeviceContext::setSysAdminPassword(std::int32_t password) {
    sysAdminPassword_ = password;
    applyPassword();
}

void DeviceContext::setTaxPassword(std::int32_t password) {
    taxPassword_ = password;
    applyPassword();
}

std::int32_t DeviceContext::getPasswordFor(std::uint8_t userType) const {
    switch (userType) {
        case kTaxInspector:
            return taxPassword_;
        case kSysAdmin:
            return sysAdminPassword_;
        default:
            return password_;
    }
}

}  // namespace vestra
