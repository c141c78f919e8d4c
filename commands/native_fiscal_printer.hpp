#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "commands/base_response.hpp"
#include "commands/execute.hpp"
#include "commands/fs_document_commands.hpp"
#include "commands/fs_exchange_commands.hpp"
#include "commands/fs_receipt_commands.hpp"
#include "commands/fs_status_commands.hpp"
#include "commands/graphics_commands.hpp"
#include "commands/marking_commands.hpp"
#include "commands/online_payment_commands.hpp"
#include "commands/printing_commands.hpp"
#include "commands/receipt_commands.hpp"
#include "commands/service_commands.hpp"
#include "commands/shift_commands.hpp"
#include "commands/status_commands.hpp"
#include "commands/table_commands.hpp"
#include "protocol/printer_protocol.hpp"

namespace spdlog {
class logger;
}

namespace vestra {

// The command facade of one device: it owns the framing protocol (and through it the
// transport), keeps the operator password that password commands carry, and has one method per
// device command. Each method holds the protocol's recursive mutex for its whole length, builds
// the command, runs it through the execute step and returns the response by value.
//
// Methods report device and link failures in the response's `error` and catch nothing: an
// exception (a short answer's -9, a text argument without a cp1251 form) reaches the caller
// with the lock released. Not copyable; the device object holds it in a shared pointer.
//
// Each command family declares its methods in its own section below and defines them in its
// <family>_facade.cpp, beside the family's commands (<family>_commands.hpp).
class NativeFiscalPrinter {
  public:
    // Over the first serial port at 115200 baud, timeout 30000 ms, protocol V1; not connected.
    NativeFiscalPrinter();
    // Takes the protocol; `connectNow` connects at once and ignores the outcome.
    NativeFiscalPrinter(std::unique_ptr<PrinterProtocol> protocol, bool connectNow);
    // Disconnects first, so the transport is closed before it is released.
    ~NativeFiscalPrinter();

    NativeFiscalPrinter(const NativeFiscalPrinter&) = delete;
    NativeFiscalPrinter& operator=(const NativeFiscalPrinter&) = delete;

    // error 0 when connected, -1 otherwise; code 0xFFFF.
    BaseResponse connect();
    void disconnect();

    std::uint32_t getPassword();
    void setPassword(std::uint32_t password);

    PrinterProtocol& getProtocol() { return *protocol_; }

    // ---- Status and identification (status_facade.cpp) ----
    ReadShortStatusCommandFields readShortStatus();
    ReadLongStatusCommandFields readLongStatus();
    ReadShortIBMPrinterStatusCommandFields readShortIBMPrinterStatus();
    GetDeviceModelCommandFields getDeviceModel();
    GetDeviceModelWideCommandFields getDeviceModelWide();
    GetErrorDescriptionCommand::Fields getErrorDescription(std::uint8_t resultCode);
    GetErrorDescriptionCommand::Fields getLastErrorDescription();
    ReadBootloaderVersionCommand::Fields readBootloaderVersion();
    // `host` is UTF-8; a text without a cp1251 form is refused (-9) before anything is sent.
    PingCommand::Fields ping(const std::string& host);
    ReadNonResettableAmountsCommand::Fields readNonResettableAmounts();
    ReadFontParametrsCommand::Fields readFontParametrs(std::uint8_t fontNumber);
    ReadFiscalizationParametrsCommand::Fields readFiscalizationParametrs(
        std::uint8_t registrationNumber);

    // ---- Printing (printing_facade.cpp) ----
    BaseOperatorNumberResponse beep();
    BaseOperatorNumberResponse beginDocument();
    BaseOperatorNumberResponse continuePrint();
    BaseOperatorNumberResponse cutCheck(std::uint8_t cutType);
    BaseOperatorNumberResponse endDocument();
    BaseOperatorNumberResponse feedDocument(std::uint8_t flags, std::uint8_t lineCount);
    BaseOperatorNumberResponse finishDocument(std::uint8_t finishMode);
    BaseOperatorNumberResponse interruptTest();
    BaseOperatorNumberResponse openCashDrawer(std::uint8_t drawerNumber);
    // Texts are UTF-8; one without a cp1251 form is refused (-9) unsent. One longer than the
    // line takes (64 bytes, or the free frame space on devices with capability bit 23) prints
    // its first bytes up to that width.
    BaseOperatorNumberResponse printBasicLine(std::uint8_t flags, const std::string& text);
    BaseOperatorNumberResponse printBasicLineWithFont(std::uint8_t flags, std::uint8_t fontNumber,
                                                      const std::string& text);
    BaseOperatorNumberResponse printBoldLine(std::uint8_t flags, const std::string& text);
    BaseOperatorNumberResponse printCliche();
    // A name longer than 30 bytes in cp1251 is cut at 30.
    PrintDocumentHeaderCommand::Fields printDocumentHeader(const std::string& documentName,
                                                           std::uint16_t documentNumber);
    BaseOperatorNumberResponse printTrailer();
    BaseOperatorNumberResponse repeatDocument();
    BaseOperatorNumberResponse test(std::uint8_t runningPeriod);

    // ---- Graphics and barcodes (graphics_facade.cpp) ----
    BaseOperatorNumberResponse loadGraphics512(std::uint8_t lineLength, std::uint16_t firstLine,
                                               std::uint16_t lineCount, std::uint8_t bufferType,
                                               const std::vector<std::uint8_t>& data);
    BaseOperatorNumberResponse loadGraphicsEx(std::uint16_t firstLine,
                                              const std::vector<std::uint8_t>& data);
    BaseOperatorNumberResponse printGraphics512(std::uint16_t firstLine, std::uint16_t lastLine,
                                                std::uint8_t verticalScale,
                                                std::uint8_t horizontalScale, std::uint8_t flags);
    BaseOperatorNumberResponse printGraphicsEx(std::uint16_t firstLine, std::uint16_t lastLine,
                                               std::uint8_t flags);
    // A number above 40 bits does not fit the 5-byte field and is refused (-9) unsent.
    BaseOperatorNumberResponse printBarcode(std::uint64_t barcode);
    BaseOperatorNumberResponse printBarcodeLine(std::uint16_t repeatCount, std::uint8_t flags,
                                                const std::vector<std::uint8_t>& data);
    Print2DBarcodeCommand::Fields print2DBarcode(std::uint8_t barcodeType, std::uint16_t dataLength,
                                                 std::uint8_t startBlock, std::uint8_t param1,
                                                 std::uint8_t param2, std::uint8_t param3,
                                                 std::uint8_t param4, std::uint8_t param5,
                                                 std::uint8_t alignment);
    // More than 64 bytes or a block number above 127: result 51, nothing sent.
    BaseOperatorNumberResponse uploadData(std::uint8_t dataType, std::uint8_t blockNumber,
                                          const std::vector<std::uint8_t>& data);

    // ---- Service (service_facade.cpp) ----
    ReadPrintBufferCommand::Fields readPrintBuffer(std::uint32_t firstLine);
    BaseResponse plainTransferModeOn();
    BaseResponse plainTransferModeOff();
    BaseResponse startBlockingMode();
    BaseResponse stopBlockingMode();
    BaseResponse rebootToDfuMode();
    BaseResponse reboot();
    // `serial` is UTF-8; anything but 1 to 16 decimal digits gives 51, unsent.
    BaseResponse programFactorySerial(const std::string& serial);
    DumpRequestCommand::Fields dumpRequest(std::uint8_t deviceCode);
    DumpNextDataCommandFields dumpNextData();
    BaseResponse interruptDataStream();
    // The timeout goes out as its one-byte code (exchangeTimeoutCode).
    BaseResponse setExchangeOptions(std::uint8_t port, std::uint8_t baudRate,
                                    std::uint64_t timeoutMs);
    GetExchangeOptionsCommand::Fields getExchangeOptions(std::uint8_t port);
    CashRegisterRequestCommand::Fields cashRegisterRequest(std::uint8_t registerNumber);
    CashRegisterRequestCommand::Fields cashRegisterRequest(std::uint16_t registerNumber);
    OperationRegisterRequestCommand::Fields operationRegisterRequest(std::uint8_t registerNumber);
    BaseResponse techReset();
    // Throws BadCommandResultException (126) for no bytes or a lone 0xFF.
    ProtocolRiderFields protocolRider(const std::vector<std::uint8_t>& bytes);
    ProtocolRiderFields protocolRider(const std::uint8_t* bytes, std::size_t count);

    // ---- Fiscal storage status (fs_status_facade.cpp) ----
    GetFsStatusCommandFields getFsStatus();
    GetFsNumberCommandFields getFsNumber();
    GetFsDurationCommandFields getFsDuration();
    GetFsVersionInfoCommandFields getFsVersionInfo();
    FsFiscalResultsResponse getFsFiscalResults();
    FsFiscalResultsResponse getFsFiscalResults2(std::uint8_t registrationNumber);
    GetInfoExchangeStatusCommandFields getInfoExchangeStatus();
    GetFdWithoutTicketCountCommandFields getFdWithoutTicketCount();
    GetSessionParametrsCommandFields getSessionParametrs();

    // ---- Fiscal storage data exchange (fs_exchange_facade.cpp) ----
    GetFsBufferDataCommandFields getFsBufferData();
    GetFsBufferBlockCommand::Fields getFsBufferBlock(std::uint16_t offset, std::uint8_t size);
    StartWriteFsDataCommand::Fields startWriteFsData(std::uint16_t length);
    // `size` must be the length of `data`; otherwise the answer carries -9 and nothing is sent.
    BaseResponse writeFsData(std::uint16_t offset, std::uint8_t size,
                             const std::vector<std::uint8_t>& data);
    FsDocTLVRequestCommand::Fields fsDocTLVRequest(std::uint32_t fdNumber);
    FsDocTLVReadCommandFields fsDocTLVRead();
    FsDocTLVReadCommandFields fsGetRegTag(std::uint8_t registrationNumber, std::uint16_t tagNumber);
    BaseResponse writeUpdatePart(std::uint8_t fileType, std::uint16_t partNumber,
                                 const WriteUpdatePartCommand::Block& block);

    // ---- Fiscal storage documents (fs_document_facade.cpp) ----
    BaseResponse startKktReport(std::uint8_t reportType);
    // `inn` and `rnm` are UTF-8; a text without a cp1251 form, or longer than its field (12
    // and 20 bytes), is refused (-9) before anything is sent.
    FdNumberFiscalMarkResponse generateKktReport(const std::string& inn, const std::string& rnm,
                                                 std::uint8_t taxCode, std::uint8_t workMode);
    FdNumberFiscalMarkResponse generateNewKktReport(const std::string& inn, const std::string& rnm,
                                                    std::uint8_t taxCode, std::uint8_t workMode,
                                                    std::uint8_t reasonCode);
    BaseResponse resetFsState(std::uint8_t requestType);
    BaseResponse cancelFsDocument();
    BaseResponse beginFsCorrectionReceipt();
    // `amount` in hundredths, at most 5 bytes.
    GenerateFsCorrectionReceiptCommand::Fields generateFsCorrectionReceipt(std::uint64_t amount,
                                                                           std::uint8_t checkType);
    GenerateFsCorrectionReceipt2Command::Fields generateFsCorrectionReceipt2(
        std::uint8_t correctionType, std::uint8_t calculationSign,
        const GenerateFsCorrectionReceipt2Command::Sums& sums, std::uint8_t taxCode);
    BaseResponse beginFsCalculationStateReport();
    GenerateFsCalculationReportCommand::Fields generateFsCalculationReport();
    BaseResponse beginFsCloseFiscalMode();
    CloseFsFiscalModeCommandFields closeFsFiscalMode();
    BaseResponse beginFsOpenSession();
    BaseResponse beginFsCloseSession();
    FindFiscalDocOnNumberCommand::Fields findFiscalDocOnNumber(std::uint32_t fdNumber);
    FsTicketRequestCommand::Fields fsTicketRequest(std::uint32_t fdNumber);

    // ---- Receipts (receipt_facade.cpp) ----
    // Money is in hundredths and quantities in thousandths; a value above 0xFFFFFFFFFF is
    // refused (-9) unsent. Texts are UTF-8; one without a cp1251 form is refused (-9) unsent,
    // and one longer than its field (100 bytes, or the free frame space for the item lines and
    // closeCheck on devices with capability bit 23) is cut to it.
    BaseOperatorNumberResponse sale(const ItemLine& line);
    BaseOperatorNumberResponse buy(const ItemLine& line);
    BaseOperatorNumberResponse returnSale(const ItemLine& line);
    BaseOperatorNumberResponse returnBuy(const ItemLine& line);
    BaseOperatorNumberResponse storno(const ItemLine& line);
    // `discount` in hundredths of a percent on the whole receipt.
    MoneyChangeResponse closeCheck(std::uint64_t sum1, std::uint64_t sum2, std::uint64_t sum3,
                                   std::uint64_t sum4, std::int16_t discount, std::uint8_t tax1,
                                   std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4,
                                   const std::string& text);
    MoneyChangeResponse closeCheckExtended(const CloseCheckExtendedCommand::Sums& sums,
                                           std::int16_t discount, std::uint8_t tax1,
                                           std::uint8_t tax2, std::uint8_t tax3, std::uint8_t tax4,
                                           const std::string& text);
    BaseOperatorNumberResponse discount(std::uint64_t sum, std::uint8_t tax1, std::uint8_t tax2,
                                        std::uint8_t tax3, std::uint8_t tax4,
                                        const std::string& text);
    BaseOperatorNumberResponse extraCharge(std::uint64_t sum, std::uint8_t tax1, std::uint8_t tax2,
                                           std::uint8_t tax3, std::uint8_t tax4,
                                           const std::string& text);
    // The sum arrives already as its five bytes.
    BaseOperatorNumberResponse discountStorno(const Money5& sum, std::uint8_t tax1,
                                              std::uint8_t tax2, std::uint8_t tax3,
                                              std::uint8_t tax4, const std::string& text);
    BaseOperatorNumberResponse extraChargeStorno(const Money5& sum, std::uint8_t tax1,
                                                 std::uint8_t tax2, std::uint8_t tax3,
                                                 std::uint8_t tax4, const std::string& text);
    BaseOperatorNumberResponse openCheck(std::uint8_t checkType);
    BaseOperatorNumberResponse cancelCheck();
    SubTotalCommandFields subTotal();
    BaseOperatorDocumentNumberResponse cashIn(std::uint64_t sum);
    BaseOperatorDocumentNumberResponse cashOut(std::uint64_t sum);

    // ---- Fiscal-storage receipts (fs_receipt_facade.cpp) ----
    // Money and quantities arrive already encoded. Texts are UTF-8; one without a cp1251 form
    // is refused (-9) unsent, and one longer than 128 (operateV2) or 64 (closeFsCheckEx) bytes
    // in cp1251 is cut to it.
    BaseResponse operateV2(std::uint8_t operationType, const Quantity6& quantity,
                           const Money5& price, const Money5& sum, const Money5& taxSum,
                           std::uint8_t tax, std::uint8_t department, std::uint8_t paymentTypeSign,
                           std::uint8_t paymentItemSign, const std::string& text);
    CloseFsCheckExCommand::Fields closeFsCheckEx(
        const Money5& sum1, const Money5& sum2, const Money5& sum3, const Money5& sum4,
        const Money5& sum5, const Money5& sum6, const Money5& sum7, const Money5& sum8,
        const Money5& sum9, const Money5& sum10, const Money5& sum11, const Money5& sum12,
        const Money5& sum13, const Money5& sum14, const Money5& sum15, const Money5& sum16,
        std::uint8_t roundingSum, const Money5& taxSum1, const Money5& taxSum2,
        const Money5& taxSum3, const Money5& taxSum4, const Money5& taxSum5, const Money5& taxSum6,
        std::uint8_t taxSystem, const std::string& text);
    // The TLV bytes go out unchanged.
    BaseResponse fsDocTLVWrite(const std::vector<std::uint8_t>& tlvData);
    BaseResponse fsOperationTLVWrite(const std::vector<std::uint8_t>& tlvData);

    // ---- Shifts and reports (shift_facade.cpp) ----
    BaseOperatorNumberResponse openSession();
    BaseOperatorNumberResponse printReportWithoutCleaning();
    BaseOperatorNumberResponse printReportWithCleaning();
    BaseOperatorNumberResponse printDepartmentReport();
    BaseOperatorNumberResponse printTaxReport();
    BaseOperatorNumberResponse printCashierReport();
    BaseOperatorNumberResponse printOperationReg();
    BaseOperatorNumberResponse printZReportInBuffer();
    BaseOperatorNumberResponse printZReportFromBuffer();
    // UTF-8; one without a cp1251 form (thrown) or longer than 8 bytes in cp1251 (answered) is
    // refused with -9 unsent.
    BaseResponse setSerialNumber(const std::string& serialNumber);
    BaseResponse initFm();
    GetFmRecordsSummCommand::Fields getFmRecordsSumm(std::uint8_t sumType);
    GetLastFmRecordDateCommandFields getLastFmRecordDate();
    RangedFiscalReportResponse getRangeDatesAndSessions();
    // An rnm of 2^40 or more or an inn of 2^48 or more is refused (-9) unsent.
    FiscalizationResponse fiscalization(std::uint32_t newPassword, std::uint64_t rnm,
                                        std::uint64_t inn);
    // The local calendar days of the two time points; a year outside 2000 to 2255 throws -9.
    RangedFiscalReportResponse fiscalReportOnDateRange(
        std::uint8_t reportType, std::chrono::system_clock::time_point firstDay,
        std::chrono::system_clock::time_point lastDay);
    RangedFiscalReportResponse fiscalReportOnSessionRange(std::uint8_t reportType,
                                                          std::uint16_t firstSession,
                                                          std::uint16_t lastSession);
    BaseResponse interruptFullReport();

    // ---- Tables and settings (table_facade.cpp) ----
    // The text's bytes go out unchanged. A value that does not fit `size` bytes is refused
    // (-9) unsent.
    BaseResponse writeTable(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                            const std::string& text, std::uint32_t size);
    BaseResponse writeTable(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                            std::uint32_t number, std::uint32_t size);
    ReadTableCommand::Fields readTable(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                       bool isNumber, std::uint32_t size);
    TableStructureCommand::Fields tableStructure(std::uint8_t table);
    TableFieldStructureCommand::Fields tableFieldStructure(std::uint8_t table, std::uint8_t field);
    BaseResponse initTables();
    BaseResponse resetSummary();
    BaseResponse setPointPosition(std::uint8_t position);
    // Local time of the time point; a date whose year lies outside 2000 to 2255 throws -9.
    BaseResponse timeProgramm(std::chrono::system_clock::time_point when);
    BaseResponse dateProgramm(std::chrono::system_clock::time_point when);
    BaseResponse dateConfirmation(std::chrono::system_clock::time_point when);
    BaseResponse setNewSCPassword(std::uint32_t newPassword);

    // ---- Marking (marking_facade.cpp) ----
    // The code's bytes go out unchanged. A code or TLV data longer than 255 bytes does not fit
    // its one-byte length and is refused (-9) unsent.
    CheckMarkingItemCommand::FFD_1_2_Answer checkMarkingItem(
        std::uint8_t itemStatus, std::uint8_t checkMode,
        const std::vector<std::uint8_t>& markingCode, const std::vector<std::uint8_t>& tlvData);
    GetFNFreeMemoryCommand::Fields getFNFreeMemory();
    GetFNRandomSequenceCommand::Fields getFNRandomSequence();
    // The 16 bytes are masked in the traces.
    BaseResponse authorizeToFn(const AuthorizeToFnCommand::AuthData& authData);
    // `markingCode` is UTF-8; one without a cp1251 form is refused (-9), as is one longer than
    // 255 bytes in cp1251, before anything is sent.
    AssignMarkCommand::Fields assignMark(const std::string& markingCode, bool osuSign);
    GetMarkingItemsNotificationsExchangeStateCommand::Fields
    getMarkingItemsNotificationsExchangeState();
    AcceptOrDeclineMarkingCodeCommand::Fields acceptOrDeclineMarkingCode(std::uint8_t action);
    GetMarkingCheckStateCommand::Fields getMarkingCheckState();
    // A notification is read by beginMarkingCodeNotificationLoading, readNotificationBlock until
    // its size is collected, and confirmNotificationRead; callers sharing a device serialise
    // the sequence themselves.
    BeginMarkingCodeNotificationLoadingCommand::Fields beginMarkingCodeNotificationLoading();
    ReadNotificationBlockCommand::Fields readNotificationBlock();
    BaseResponse confirmNotificationRead(std::uint32_t notificationNumber, std::uint16_t checksum);

    // ---- Online payment and tokens (online_payment_facade.cpp) ----
    // No password goes out. `transaction_id` is UTF-8; one without a cp1251 form (thrown) or
    // holding a zero byte (answered) is refused with -9 unsent.
    BaseResponse onlinePayment(std::uint8_t agent_id, std::uint8_t transaction_type,
                               std::uint8_t input_type, const Money5& sum,
                               const std::string& transaction_id);
    OnlinePaymentStateCommandFields onlinePaymentState();
    OnlinePaymentPropertiesCommand::Fields onlinePaymentProperties(std::uint8_t prop_id);
    // The token is masked in the traces.
    KivoGenerateTokenCommandFields kivoGenerateToken();

    // The device-code-page form of a UTF-8 argument. Throws OutOfRangeException (-9) naming
    // `argument` when the text holds a character cp1251 lacks or is not valid UTF-8: a text that
    // would reach the device blanked or cut is refused instead.
    static std::string deviceText(std::string_view utf8, std::string_view argument);

  private:
    // An item line by the command of its kind.
    template <class Command>
    BaseOperatorNumberResponse runItemLine(const ItemLine& line);

    // A command without the password, built from `args`, under the protocol lock.
    template <class Command, class... Args>
    typename Command::Response run(Args&&... args) {
        auto guard = protocol_->lock();
        const Command command(std::forward<Args>(args)...);
        return execute(*protocol_, command);
    }

    // A password command: the current password goes first, then `args`.
    template <class Command, class... Args>
    typename Command::Response runWithPassword(Args&&... args) {
        auto guard = protocol_->lock();
        const Command command(password_, std::forward<Args>(args)...);
        return execute(*protocol_, command);
    }

    std::unique_ptr<PrinterProtocol> protocol_;
    std::uint32_t password_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace vestra
