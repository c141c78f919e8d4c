#pragma once

// The state behind one classic interface: every property cell, the device object, the logger,
// the written-names bookkeeping and the little method state that lives between calls. Method
// bodies are members named after their methods; each family lives in its own file.

#include <spdlog/logger.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "classic/classic_interface.hpp"
#include "classic/property_cell.hpp"
#include "classic/property_kinds.hpp"
#include "commands/default_settings.hpp"
#include "device/fs_archive.hpp"
#include "device/tlv/tlv_values.hpp"

namespace vestra {

class BadCommandResultException;
class BaseResponse;
struct BaseOperatorNumberResponse;
class KorvelFiscalPrinter;
class NativeFiscalPrinter;
struct RangedFiscalReportResponse;

inline constexpr const char* kDriverVersion = "1.6.0.410";
inline constexpr const char* kDriverBuildDate = "2023-05-18T17:24:05";

// The connection URI a new instance holds: serial port COM0 at 4800 baud, 15000 ms.
std::string initialConnectionUri();

// The BaudRate index of a line speed; -1 for a speed outside the speed table.
std::int32_t baudRateIndex(std::int32_t rate);

class classic_interface::Impl {
  public:
    // Reports writes to the instance's callbacks and keeps the written names.
    //
    // With written-names tracking on, a property reads as its current value only while its name
    // is recorded; every write records it, and the end of every method call forgets them all.
    // So a method sees the inputs written since the previous call ended and the initial values
    // of the rest; after a call, only what its failure handling wrote stays readable.
    class classic_notificator : public PropertyNotificator {
      public:
        explicit classic_notificator(Impl& impl) : impl_(impl) {}
        void changed(std::string_view name) override;
        void written(std::string_view name) override;
        bool isWritten(std::string_view name) override;

        void forgetWritten() { written_.clear(); }

      private:
        Impl& impl_;
        std::unordered_set<std::string> written_;
    };

    Impl(const std::string& id, classic_interface& owner);
    ~Impl();

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // ---- the call protocol ----

    // Runs one method: trace, body, result reporting; never throws.
    int runMethod(const char* name, void (Impl::*body)());
    void beginCall();
    void endCall();
    // 0 writes ResultCode 0; a code the device answered reads the device's own text first (when
    // enabled); any non-zero code throws BadCommandResultException with its maker.
    void checkResult(const BaseResponse& response);
    void checkResult(CommandResult result);
    void checkOperatorResult(const BaseOperatorNumberResponse& response);
    void updateConnected();
    void refreshConnected();
    [[noreturn]] void notSupported();
    int handleBadCommandResult(const BadCommandResultException& error, const char* name);
    int handleStdException(const std::exception& error, const char* name);
    int handleUnknownException(const char* name);
    // ResultCode and ResultCodeDescription of a failure; a code the driver made puts its own
    // text in ErrorDescription too. Then Connected is refreshed.
    int reportFailure(CommandResult failure, const std::string& text);
    void setWrittenCallback(std::function<void(const std::string&)> callback);

    // ---- connection ----

    void Connect();
    void Disconnect();
    void logDeviceMetrics();
    void updateConnectionURI();
    void updateConnectionURIRelatedProperties();

    // ---- method bodies ----

    void ClearResult() {}
    void Beep();
    void GetECRStatus();
    void GetShortECRStatus();
    void GetDeviceMetrics();
    void ReadModelParamDescription();
    void ReadModelParamValue();
    void ReadSerialNumber();
    void ReadLoaderVersion();

    // Receipt items and discounts
    void Sale();
    void Buy();
    void ReturnSale();
    void ReturnBuy();
    void Storno();
    void Discount();
    void Charge();
    void StornoDiscount();
    void StornoCharge();
    void CheckSubTotal();
    void OpenCheck();
    void CancelCheck();
    void SysAdminCancelCheck();
    void CashIncome();
    void CashOutcome();

    // Receipt closing
    void CloseCheck();
    void CloseCheckEx();

    // Fiscal-storage operations and correction receipts
    void FNOperation();
    void FNCloseCheckEx();
    void FNOpenCheckCorrection();
    void FNBuildCorrectionReceipt();
    void FNBuildCorrectionReceipt2();

    // Fiscal storage status, sessions and fiscalisation
    void FNGetStatus();
    void FNGetSerial();
    void FNGetVersion();
    void FNGetExpirationTime();
    void FNGetCurrentSessionParams();
    void FNGetInfoExchangeStatus();
    void FNGetUnconfirmedDocCount();
    void FNGetNonClearableSumm();
    void FNGetFreeMemoryResource();
    void FNBeginRegistrationReport();
    void FNBuildRegistrationReport();
    void FNBuildReregistrationReport();
    void FNBeginCalculationStateReport();
    void FNBuildCalculationStateReport();
    void FNBeginCloseFiscalMode();
    void FNCloseFiscalMode();
    void FNBeginOpenSession();
    void OpenSession();
    void FNBeginCloseSession();
    void FNCloseSession();
    void FNBeginCorrectionReceipt();
    void FNCancelDocument();
    void FNResetState();
    void Fiscalization();
    void GetFiscalizationParameters();

    // Fiscal storage documents and archive
    void FNFindDocument();
    void FNGetDocumentAsString();
    void FNGetFiscalizationResult();
    void FNGetFiscalizationResultByNumber();
    void FNGetOFDTicketByDocNumber();
    void FNRequestFiscalDocumentTLV();
    void FNReadFiscalDocumentTLV();
    void FNRequestRegistrationTLV();
    void FNBeginReadArchive();
    void FNReadArchiveItem();
    void FNSaveArchive();

    // TLV tags
    void FNBeginSTLVTag();
    void FNAddTag();
    void FNSendSTLVTag();
    void FNSendSTLVTagOperation();
    void FNSendTLV();
    void FNSendTLVOperation();
    void FNSendTag();
    void FNSendTagOperation();
    void GetTagAsTLV();
    void FNSendUserAttribute();
    void DecodeTLVData();

    // Marking codes
    void FNCheckItemBarcode();
    void FNCheckItemBarcode2();
    void FNSendItemBarcode();
    void FNSendItemCodeData();
    void FNAcceptMarkingCode();
    void FNDeclineMarkingCode();
    void FNMarkingClearBuffer();
    void FNGetMarkingCodeWorkStatus();
    void FNGetKMServerExchangeStatus();

    // Notifications and e-mail
    void FNBeginReadNotifications();
    void FNReadNotificationBlock();
    void FNConfirmNotificationRead();
    void FNSendCustomerEmail();
    void FNSendSenderEmail();

    // Text printing and documents
    void PrintString();
    void PrintStringWithFont();
    void PrintWideString();
    void PrintLine();
    void FeedDocument();
    void CutCheck();
    void ContinuePrint();
    void WaitForPrinting();
    void PrintDocumentTitle();
    void PrintCliche();
    void PrintTrailer();
    void BeginDocument();
    void EndDocument();
    void FinishDocument();
    void RepeatDocument();

    // Barcodes and graphics
    void PrintBarCode();
    void PrintBarcodeLine();
    void Print2DBarcode();
    void LoadAndPrint2DBarcode();
    void LoadBlockData();
    void LoadGraphics512();
    void PrintGraphics512();
    void Draw();
    void LoadImage();

    // Fonts
    void LoadFont();
    void LoadFontSymbol();
    void ResetFont();
    void ReadFontHash();
    void GetFontMetrics();

    // Device tables
    void ReadTable();
    void WriteTable();
    void GetTableStruct();
    void GetFieldStruct();
    void InitTable();
    void ExportTables();
    void ImportTables();

    // Registers and reports
    void GetCashReg();
    void GetCashRegEx();
    void GetOperationReg();
    void ReadCashDrawerSum();
    void PrintReportWithoutCleaning();
    void PrintDepartmentReport();
    void PrintTaxReport();
    void PrintCashierReport();
    void PrintOperationReg();
    void PrintZReportInBuffer();
    void PrintZReportFromBuffer();
    void GetFMRecordsSum();
    void GetLastFMRecordDate();
    void GetRangeDatesAndSessions();
    void FiscalReportForDatesRange();
    void FiscalReportForSessionRange();
    void InterruptFullReport();
    void DampRequest();

    // Service commands and device functions
    void OpenDrawer();
    void Test();
    void InterruptTest();
    void RebootKKT();
    void ResetSettings();
    void ResetSummary();
    void InitFM();
    void SetDate();
    void ConfirmDate();
    void SetTime();
    void SetPointPosition();
    void Authorization();
    void ReadRandomSequence();
    void ReadErrorDescription();
    void ReadLastErrorDescription();
    void GetExchangeParam();
    void SetExchangeParam();
    void SetSCPassword();
    void SetSerialNumber();
    void ResetECR();
    void GetDeviceFunction();
    void SetDeviceFunction();

    // Data exchange, discovery and declarative documents
    void ExchangeBytes();
    void GetData();
    void InterruptDataStream();
    void OFDExchange();
    void FindDevice();
    void RenderDeclarativeDocument();

    // ---- helpers the method families share ----

    // Receipts and TLV tags
    // The tag the Tag* properties describe; none for type 8 (STLV).
    std::unique_ptr<tlv::AbstractTLV> makeTagFromProperties();
    // Drops the STLV under construction.
    void discardStlv();
    // Binds the measure and fractional-quantity tags to the current item, through the Tag*
    // properties.
    void sendItemQuantityTags();

    // Fiscal storage
    // Opens the day before a receipt operation when AutoOpenSession asks for it.
    void autoOpenSession();
    // Writes the driver information into its device table; warns, never fails.
    void writeDriverInfo();

    // Notifications and e-mail
    // Sends the contact `value` as string tag `tag` and prints it unless the value begins with
    // "//", device function 5 is on, or the device's setting (table 17's `maskBit`) says not to.
    void sendEmailTag(std::uint16_t tag, const PropertyCell<std::string>& value,
                      std::uint8_t maskBit);

    // Printing
    // The print-flags byte of the ribbon and document properties.
    std::uint8_t printFlags() const;
    // Whether graphics line bytes go out with their bit order reversed.
    bool swapBytes() const;

    // Device administration
    // Sends a command that answers with the operator number; checked, OperatorNumber written.
    void runOperatorCommand(BaseOperatorNumberResponse (NativeFiscalPrinter::*command)());
    // Sends a command without answer fields and checks it.
    void runCommand(BaseResponse (NativeFiscalPrinter::*command)());
    // The range a ranged fiscal report covered, into the four range properties.
    void writeSessionRange(const RangedFiscalReportResponse& range);
    // The "baudrate" value of a rebuilt serial URI.
    std::string uriBaudRate() const;

    // Data exchange
    // The declarative document run resends a request that the device answers with 80 (still
    // printing) until one of these bounds is reached: sends in all, milliseconds since the
    // first send. Tests make them small.
    void setDeclarativeBusyLimit(std::size_t sends, std::int64_t milliseconds);
    std::size_t declarativeBusySends = 1000;
    std::int64_t declarativeBusyMilliseconds = 60000;

    void setECRFlagProperties(std::uint16_t flags);
    void updateDataBlock(const std::string& bytes);

    // ---- property accessors ----

#define VESTRA_CLASSIC_GET_Plain(name, kind) \
    PropertyValue<PropertyKind::kind> get##name() const { return name.get(); }
#define VESTRA_CLASSIC_GET_Secret(name, kind) VESTRA_CLASSIC_GET_Plain(name, kind)
#define VESTRA_CLASSIC_GET_Shared(name, kind) PropertyValue<PropertyKind::kind> get##name() const;
#define VESTRA_CLASSIC_SET_ReadOnly(name, kind)
#define VESTRA_CLASSIC_SET_Settable(name, kind) \
    void set##name(PropertyParam<PropertyKind::kind> value) { name.assign(value); }
#define VESTRA_CLASSIC_SET_Hooked(name, kind) \
    void set##name(PropertyParam<PropertyKind::kind> value);
#define VESTRA_CLASSIC_PROPERTY(name, kind, access, trait, initial) \
    VESTRA_CLASSIC_GET_##trait(name, kind) VESTRA_CLASSIC_SET_##access(name, kind)
#include "classic/classic_properties.def"
#undef VESTRA_CLASSIC_PROPERTY
#undef VESTRA_CLASSIC_SET_Hooked
#undef VESTRA_CLASSIC_SET_Settable
#undef VESTRA_CLASSIC_SET_ReadOnly
#undef VESTRA_CLASSIC_GET_Shared
#undef VESTRA_CLASSIC_GET_Secret
#undef VESTRA_CLASSIC_GET_Plain

    // ---- state, in the order of construction ----

    classic_interface* owner;
    classic_notificator notificator{*this};
    std::shared_ptr<spdlog::logger> logger;
    std::unique_ptr<KorvelFiscalPrinter> device;

#define VESTRA_CLASSIC_CELL_Plain(name, kind, initial)        \
    PropertyCell<PropertyCellValue<PropertyKind::kind>> name{ \
        #name, &notificator, PropertyCellValue<PropertyKind::kind>{initial}};
#define VESTRA_CLASSIC_CELL_Secret(name, kind, initial) \
    VESTRA_CLASSIC_CELL_Plain(name, kind, initial)
#define VESTRA_CLASSIC_CELL_Shared(name, kind, initial)
#define VESTRA_CLASSIC_PROPERTY(name, kind, access, trait, initial) \
    VESTRA_CLASSIC_CELL_##trait(name, kind, initial)
#include "classic/classic_properties.def"
#undef VESTRA_CLASSIC_PROPERTY
#undef VESTRA_CLASSIC_CELL_Shared
#undef VESTRA_CLASSIC_CELL_Secret
#undef VESTRA_CLASSIC_CELL_Plain

    // The serial port of a local connection; no property reaches it by name.
    PropertyCell<std::string> ComPath{"ComPath", &notificator, "COM0"};

    std::function<void(const std::string&)> changedCallback;
    std::function<void(const std::string&)> writtenCallback;
    // 1: the barcode data is text (BarCode written last); 0: raw bytes (BarcodeHex).
    std::int32_t barcodeInputMode = 1;
    // The STLV tag under construction and its containers, indexed by TagID.
    std::unique_ptr<tlv::Stlv> stlvRoot;
    std::vector<tlv::Stlv*> stlvContainers;
    bool markedItemTagSent = false;
    // Device function 1: read the device's text of a failed command.
    bool errorDescriptionEnabled = true;
    // The device's text was read during the current call.
    bool errorDescriptionRead = false;
    // Device function 2: 1 gives fiscal documents as JSON.
    std::int32_t tlvOutputFormat = 0;
    // The fiscal-storage archive read into memory.
    std::vector<ArchiveDocument> archiveDocuments;
    // Device function 5: e-mail and contact tags are not printed.
    bool deviceFunction5 = false;
    // Device function 6: written-names tracking.
    bool writtenTracking = false;

  private:
    void writeModeProperties(std::uint8_t mode, std::uint8_t advancedMode);
    void replaceDevice(std::unique_ptr<KorvelFiscalPrinter> next);
};

}  // namespace vestra
