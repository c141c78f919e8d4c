#pragma once

// The state behind one classic interface: every property cell, the device object, the logger,
// the written-names bookkeeping and the little method state that lives between calls. Method
// bodies are members named after their methods; the bodies of one family of methods share one
// file (classic_impl_<family>.cpp), which the family's section below names.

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

// ProtocolType's value for framing V2; any other value means V1.
inline constexpr std::int32_t kProtocolTypeV2 = 1;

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

    // ---- the call protocol (classic_impl_core.cpp) ----

    // Runs one method: trace, body, result reporting; never throws.
    int runMethod(const char* name, void (Impl::*body)());
    void beginCall();
    void endCall();
    // 0 writes ResultCode 0; a code the device answered reads the device's own text first (when
    // enabled); any non-zero code throws BadCommandResultException with its maker.
    void checkResult(const BaseResponse& response);
    void checkResult(CommandResult result);
    void checkOperatorResult(const BaseOperatorNumberResponse& response);
    // Sends a command that answers with the operator number; checked, OperatorNumber written.
    void runOperatorCommand(BaseOperatorNumberResponse (NativeFiscalPrinter::*command)());
    // Sends a command without answer fields and checks it.
    void runCommand(BaseResponse (NativeFiscalPrinter::*command)());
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
    // The whole of ClearResult is the call protocol around this empty body.
    void ClearResult() {}

    // ---- method bodies, one section per family, each naming the file of its bodies ----

    // Receipts: items and discounts, closing (classic_impl_receipts.cpp)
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
    void CloseCheck();
    void CloseCheckEx();

    // Fiscal-storage receipts and TLV: operations and correction receipts
    // (classic_impl_fs_receipts_tlv_operations.cpp)
    void FNOperation();
    void FNCloseCheckEx();
    void FNOpenCheckCorrection();
    void FNBuildCorrectionReceipt();
    void FNBuildCorrectionReceipt2();
    // Binds the measure and fractional-quantity tags to the current item, through the Tag*
    // properties.
    void sendItemQuantityTags();

    // Fiscal-storage receipts and TLV: TLV tags (classic_impl_fs_receipts_tlv_tags.cpp)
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
    // The tag the Tag* properties describe; none for type 8 (STLV).
    std::unique_ptr<tlv::AbstractTLV> makeTagFromProperties();
    // Drops the STLV under construction.
    void discardStlv();

    // Fiscal storage: status, sessions and fiscalisation (classic_impl_fiscal_storage.cpp)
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
    // Opens the day before a receipt operation when AutoOpenSession asks for it.
    void autoOpenSession();
    // Writes the driver information into its device table; warns, never fails.
    void writeDriverInfo();

    // Documents and archive (classic_impl_documents_archive.cpp)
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

    // Marking and notifications (classic_impl_marking_notifications.cpp)
    void FNCheckItemBarcode();
    void FNCheckItemBarcode2();
    void FNSendItemBarcode();
    void FNSendItemCodeData();
    void FNAcceptMarkingCode();
    void FNDeclineMarkingCode();
    void FNMarkingClearBuffer();
    void FNGetMarkingCodeWorkStatus();
    void FNGetKMServerExchangeStatus();
    void FNBeginReadNotifications();
    void FNReadNotificationBlock();
    void FNConfirmNotificationRead();
    void FNSendCustomerEmail();
    void FNSendSenderEmail();
    // Sends the contact `value` as string tag `tag` and prints it unless the value begins with
    // "//", device function 5 is on, or the device's setting (table 17's `maskBit`) says not to.
    void sendEmailTag(std::uint16_t tag, const PropertyCell<std::string>& value,
                      std::uint8_t maskBit);

    // Printing: text and documents (classic_impl_printing.cpp)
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
    // The print-flags byte of the ribbon and document properties.
    std::uint8_t printFlags() const;
    // Whether graphics line bytes go out with their bit order reversed.
    bool swapBytes() const;

    // Barcodes and graphics (classic_impl_barcodes_graphics.cpp)
    void PrintBarCode();
    void PrintBarcodeLine();
    void Print2DBarcode();
    void LoadAndPrint2DBarcode();
    void LoadBlockData();
    void LoadGraphics512();
    void PrintGraphics512();
    void Draw();
    void LoadImage();

    // Fonts (classic_impl_fonts.cpp)
    void LoadFont();
    void LoadFontSymbol();
    void ResetFont();
    void ReadFontHash();
    void GetFontMetrics();

    // Tables (classic_impl_tables.cpp)
    void ReadTable();
    void WriteTable();
    // Whether the table value properties hold a password: the address properties name a
    // password field, or the last ReadTable read one.
    bool tableValueIsSecret() const;
    void GetTableStruct();
    void GetFieldStruct();
    void InitTable();
    void ExportTables();
    void ImportTables();

    // Registers and reports (classic_impl_registers_reports.cpp)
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
    // The range a ranged fiscal report covered, into the four range properties.
    void writeSessionRange(const RangedFiscalReportResponse& range);

    // Service commands and device functions (classic_impl_service.cpp)
    void Beep();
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

    // Connection and status (classic_impl_connection_status.cpp)
    void Connect();
    void Disconnect();
    void logDeviceMetrics();
    void updateConnectionURI();
    void updateConnectionURIRelatedProperties();
    // The "baudrate" value of a rebuilt serial URI.
    std::string uriBaudRate() const;
    void GetECRStatus();
    void GetShortECRStatus();
    void GetDeviceMetrics();
    void ReadModelParamDescription();
    void ReadModelParamValue();
    void ReadSerialNumber();
    void ReadLoaderVersion();
    void setECRFlagProperties(std::uint16_t flags);

    // Exchange and documents: data exchange, discovery and declarative documents
    // (classic_impl_exchange_documents.cpp)
    void ExchangeBytes();
    void GetData();
    void InterruptDataStream();
    void OFDExchange();
    void FindDevice();
    void RenderDeclarativeDocument();
    // The declarative document run resends a request that the device answers with 80 (still
    // printing) until one of these bounds is reached: sends in all, milliseconds since the
    // first send. Tests make them small.
    void setDeclarativeBusyLimit(std::size_t sends, std::int64_t milliseconds);
    std::size_t declarativeBusySends = 1000;
    std::int64_t declarativeBusyMilliseconds = 60000;

    // ---- property accessors ----

    // get<Name>() of every property and set<Name>() of every settable one, made from the rows of
    // classic/classic_properties.def by VESTRA_CLASSIC_PROPERTY through the VESTRA_CLASSIC_GET_*
    // and VESTRA_CLASSIC_SET_* macros below (a search for getECRMode or setBaudRate ends here).
    // Plain and Secret rows read their cell, Settable rows store into it; the setters of Hooked
    // rows and the getters of Shared rows are written by hand in classic_impl_setters.cpp.
#define VESTRA_CLASSIC_GET_Plain(name, kind) \
    PropertyValue<PropertyKind::kind> get##name() const { return name.get(); }
#define VESTRA_CLASSIC_GET_Secret(name, kind) VESTRA_CLASSIC_GET_Plain(name, kind)
#define VESTRA_CLASSIC_GET_TableValue(name, kind) VESTRA_CLASSIC_GET_Plain(name, kind)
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
#undef VESTRA_CLASSIC_GET_TableValue
#undef VESTRA_CLASSIC_GET_Secret
#undef VESTRA_CLASSIC_GET_Plain

    // DataBlock and its hexadecimal twin, written together (classic_impl_setters.cpp).
    void updateDataBlock(const std::string& bytes);

    // ---- state, in the order of construction ----

    classic_interface* owner;
    classic_notificator notificator{*this};
    std::shared_ptr<spdlog::logger> logger;
    std::unique_ptr<KorvelFiscalPrinter> device;

    // One PropertyCell per row of classic/classic_properties.def but the Shared ones, named as its
    // property (Impl::ECRMode), made by VESTRA_CLASSIC_PROPERTY through the
    // VESTRA_CLASSIC_CELL_* macros below; the row's initial value is the cell's.
#define VESTRA_CLASSIC_CELL_Plain(name, kind, initial)        \
    PropertyCell<PropertyCellValue<PropertyKind::kind>> name{ \
        #name, &notificator, PropertyCellValue<PropertyKind::kind>{initial}};
#define VESTRA_CLASSIC_CELL_Secret(name, kind, initial) \
    VESTRA_CLASSIC_CELL_Plain(name, kind, initial)
#define VESTRA_CLASSIC_CELL_TableValue(name, kind, initial) \
    VESTRA_CLASSIC_CELL_Plain(name, kind, initial)
#define VESTRA_CLASSIC_CELL_Shared(name, kind, initial)
#define VESTRA_CLASSIC_PROPERTY(name, kind, access, trait, initial) \
    VESTRA_CLASSIC_CELL_##trait(name, kind, initial)
#include "classic/classic_properties.def"
#undef VESTRA_CLASSIC_PROPERTY
#undef VESTRA_CLASSIC_CELL_Shared
#undef VESTRA_CLASSIC_CELL_TableValue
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
    // The last ReadTable read a password field into a table value property.
    bool tableValueReadFromPasswordField = false;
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
    // classic_impl_connection_status.cpp
    void writeModeProperties(std::uint8_t mode, std::uint8_t advancedMode);
    void replaceDevice(std::unique_ptr<KorvelFiscalPrinter> next);
};

}  // namespace vestra
