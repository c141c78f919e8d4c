#pragma once

// Fiscal storage status: read-only queries the device passes on to its fiscal storage (FS).
// None changes the device or the FS. Texts in the answers stay in the device code page.

#include <array>
#include <cstdint>
#include <string>

#include "commands/base_command.hpp"
#include "commands/base_response.hpp"

namespace vestra {

// ---- Answers -------------------------------------------------------------------------------

// FF 01.
struct GetFsStatusCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetFsStatusCommandFields& response);

    // Bit 0 set-up done, bit 1 fiscal mode opened, bit 2 fiscal mode closed, bit 3 data
    // transfer to the OFD finished.
    std::uint8_t lifeState = 0;
    std::uint8_t currentDocument = 0;
    std::uint8_t documentData = 0;
    std::uint8_t sessionState = 0;
    // Bit 0 replace the FS within 3 days, bit 1 within 30 days, bit 2 archive 90% full, bit 3
    // the OFD did not answer in time.
    std::uint8_t warningFlags = 0;
    // Year minus 2000, month, day, hour, minute.
    std::array<std::uint8_t, 5> dateTime{};
    // Trailing white space removed.
    std::string fsNumber;
    std::uint32_t lastDocumentNumber = 0;
};

// FF 02.
struct GetFsNumberCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetFsNumberCommandFields& response);

    // Trailing white space removed.
    std::string fsNumber;
};

// FF 03.
struct GetFsDurationCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetFsDurationCommandFields& response);

    // Year minus 2000, month, day.
    std::array<std::uint8_t, 3> endOfLife{};
    std::uint8_t registrationsLeft = 0;
    // Also the registration number of the latest registration.
    std::uint8_t registrationsCount = 0;
};

// FF 04.
struct GetFsVersionInfoCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetFsVersionInfoCommandFields& response);

    // Kept as the device sent it, trailing blanks included.
    std::string version;
    // Non-zero for a debug FS.
    std::uint8_t isDebug = 0;
};

// FF 39.
struct GetInfoExchangeStatusCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetInfoExchangeStatusCommandFields& response);

    // Bit 0 connected, bit 1 a message for the OFD waits, bit 2 waiting for the OFD's answer,
    // bit 3 a message from the OFD waits, bit 4 settings changed, bit 5 waiting for the FS.
    std::uint8_t exchangeStatus = 0;
    std::uint8_t messageReadingState = 0;
    std::uint16_t messageCount = 0;
    std::uint32_t firstDocumentNumber = 0;
    // Year minus 2000, month, day, hour, minute.
    std::array<std::uint8_t, 5> firstDocumentDateTime{};
};

// FF 3F.
struct GetFdWithoutTicketCountCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetFdWithoutTicketCountCommandFields& response);

    std::uint16_t unconfirmedCount = 0;
};

// FF 40.
struct GetSessionParametrsCommandFields : BaseResponse {
    static bool fillFields(ByteStream& stream, std::uint16_t expected,
                           GetSessionParametrsCommandFields& response);

    std::uint8_t sessionState = 0;
    std::uint16_t sessionNumber = 0;
    std::uint16_t receiptNumber = 0;
};

// ---- Commands ------------------------------------------------------------------------------

using GetFsStatusCommand = TemplatePasswordCommand<0xFF01, GetFsStatusCommandFields>;
using GetFsNumberCommand = TemplatePasswordCommand<0xFF02, GetFsNumberCommandFields>;
using GetFsDurationCommand = TemplatePasswordCommand<0xFF03, GetFsDurationCommandFields>;
using GetFsVersionInfoCommand = TemplatePasswordCommand<0xFF04, GetFsVersionInfoCommandFields>;
using GetFsFiscalResultsCommand = TemplatePasswordCommand<0xFF09, FsFiscalResultsResponse>;
using GetInfoExchangeStatusCommand =
    TemplatePasswordCommand<0xFF39, GetInfoExchangeStatusCommandFields>;
using GetFdWithoutTicketCountCommand =
    TemplatePasswordCommand<0xFF3F, GetFdWithoutTicketCountCommandFields>;
using GetSessionParametrsCommand =
    TemplatePasswordCommand<0xFF40, GetSessionParametrsCommandFields>;

// FF 4C, the password and the ordinal number of the registration asked for.
using GetFsFiscalResults2Command =
    TemplatePasswordFieldsCommand<0xFF4C, FsFiscalResultsResponse, 1>;

}  // namespace vestra
