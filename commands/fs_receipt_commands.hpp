#pragma once

// Receipts in the fiscal storage's form: the item operation, the extended close with its
// fiscal document number and mark, and TLV structures for the document or the last operation.
// The requests read nothing from the device, so they can be built without a protocol.
//
// The texts here have no minimum: they go out at their own length, as the last field, cut at
// their maximum.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/base_command.hpp"
#include "commands/receipt_commands.hpp"
#include "protocol/response_head.hpp"

namespace vestra {

// Millionths of the unit, 6 bytes little-endian.
using Quantity6 = std::array<std::uint8_t, 6>;

// A sum or tax sum the caller does not give: all five bytes 0xFF.
inline constexpr Money5 kMoney5NotGiven{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// FF 45's answer.
struct CloseFsCheckExFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           CloseFsCheckExFields& response);

    // Hundredths.
    std::uint64_t change = 0;
    std::uint32_t fdNumber = 0;
    std::uint32_t fiscalMark = 0;
};

// FF 46: one item operation.
class OperateV2Command : public TemplatePasswordCommand<0xFF46, BaseResponse> {
  public:
    static constexpr std::size_t kTextMax = 128;

    OperateV2Command(std::uint32_t password, std::uint8_t operationType, const Quantity6& quantity,
                     const Money5& price, const Money5& sum, const Money5& taxSum, std::uint8_t tax,
                     std::uint8_t department, std::uint8_t paymentTypeSign,
                     std::uint8_t paymentItemSign, std::string text);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::uint8_t operationType;
    const Quantity6 quantity;
    const Money5 price;
    const Money5 sum;
    const Money5 taxSum;
    const std::uint8_t tax;
    const std::uint8_t department;
    const std::uint8_t paymentTypeSign;
    const std::uint8_t paymentItemSign;
    // The item's name, cp1251.
    const std::string text;
};

// FF 45: closes the receipt with sixteen payment sums, the rounding, six tax sums and the
// tax system.
class CloseFsCheckExCommand : public TemplatePasswordCommand<0xFF45, CloseFsCheckExFields> {
  public:
    using Fields = CloseFsCheckExFields;
    using Sums = std::array<Money5, 16>;
    using TaxSums = std::array<Money5, 6>;
    static constexpr std::size_t kTextMax = 64;

    CloseFsCheckExCommand(std::uint32_t password, const Sums& sums, std::uint8_t roundingSum,
                          const TaxSums& taxSums, std::uint8_t taxSystem, std::string text);

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    // One per payment type, type 1 first.
    const Sums sums;
    const std::uint8_t roundingSum;
    const TaxSums taxSums;
    const std::uint8_t taxSystem;
    const std::string text;
};

// TLV bytes after the code and the password, exactly as given: complete structures (tag and
// length, 16 bits each, then the value), neither parsed nor checked here.
class BaseFsWriteTlvCommand : public PasswordCommand {
  public:
    using Response = BaseResponse;

    BaseFsWriteTlvCommand(std::uint16_t code, std::uint32_t password,
                          std::vector<std::uint8_t> tlvData);
    ~BaseFsWriteTlvCommand() override;

    void serialize(ByteStream& stream, const ProtocolInfo* info) const override;

    const std::vector<std::uint8_t> tlvData;
};

// FF 0C: TLV for the document being built.
class FsDocTLVWriteCommand : public BaseFsWriteTlvCommand {
  public:
    static constexpr std::uint16_t kCode = 0xFF0C;
    FsDocTLVWriteCommand(std::uint32_t password, std::vector<std::uint8_t> tlvData)
        : BaseFsWriteTlvCommand(kCode, password, std::move(tlvData)) {}
};

// FF 4D: TLV for the last item operation.
class FsOperationTLVWriteCommand : public BaseFsWriteTlvCommand {
  public:
    static constexpr std::uint16_t kCode = 0xFF4D;
    FsOperationTLVWriteCommand(std::uint32_t password, std::vector<std::uint8_t> tlvData)
        : BaseFsWriteTlvCommand(kCode, password, std::move(tlvData)) {}
};

}  // namespace vestra
