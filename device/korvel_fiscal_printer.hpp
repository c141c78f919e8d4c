#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/device_context.hpp"
#include "device/device_properties.hpp"
#include "device/fdo_sender_config.hpp"
#include "device/fs_archive.hpp"

namespace linkwork {
class ClientFileReader;
}  // namespace linkwork

namespace vestra {

class NativeFiscalPrinter;
class DeviceTables;
class FDOSenderService;

namespace receipt {
class InContextRenderer;
namespace item {
class Abstract;
}
}  // namespace receipt

// The device object of one fiscal printer: a DeviceContext over the command facade it shares
// (which owns the protocol, which owns the transport), with the cached device properties and the
// device's own error texts. It registers itself with its protocol so that command serialisers can
// read the properties, and takes itself off again when it goes. It owns one OFD exchange service,
// whose background thread startOfdExchange and stopOfdExchange run; the service goes (and its
// thread is joined) before anything else of the device object.
class KorvelFiscalPrinter : public DeviceContext {
  public:
    // Seconds between two exchanges of the OFD exchange thread of a new device object.
    static constexpr std::uint64_t kDefaultOfdPeriodSeconds = 15;

    // Over a facade with the built-in link (settings::defaultLinkUri), a stand-in until a device
    // object is made from a URI: nothing opens that link, automatic reconnection included.
    KorvelFiscalPrinter();
    explicit KorvelFiscalPrinter(std::unique_ptr<NativeFiscalPrinter> native);
    ~KorvelFiscalPrinter() override;

    KorvelFiscalPrinter(const KorvelFiscalPrinter&) = delete;
    KorvelFiscalPrinter& operator=(const KorvelFiscalPrinter&) = delete;

    // The shared facade; connects first when the link is down and automatic reconnection is on
    // (never over the built-in link).
    NativeFiscalPrinter& getNative();
    // The link has been opened at least once.
    bool hasBeenConnected() const;
    std::shared_ptr<NativeFiscalPrinter> getNativeShared() const { return native_; }

    SerializerProperties getSerializerProperties() override;

    // The accessor of the device's settings tables.
    DeviceTables& getTables();

    std::uint64_t readTable8Value() override;
    std::string getOperatorName() override;
    void setOperatorName(const std::string& name) override;
    std::string getSysAdminName() override;
    void setSysAdminName(const std::string& name) override;
    bool recoverFromError(std::int32_t code) override;
    // recoverFromError with its wait for the printing bounded by `printWait`.
    bool recoverWithin(std::int32_t code, std::chrono::milliseconds printWait);
    std::string getTable5String(std::uint8_t n) override;
    void setTable5String(std::uint8_t n, const std::string& text) override;
    std::string getTable6String(std::uint8_t n) override;
    void setTable6String(std::uint8_t n, const std::string& text) override;
    std::uint64_t getTable6Int(std::uint8_t n) override;
    void setTable6Int(std::uint8_t n, std::uint16_t value) override;
    std::uint8_t getDeviceKind() override { return 2; }
    void noop() override {}
    DeviceProperties& getDeviceProperties() override;
    bool startOfdExchange(std::uint64_t periodSeconds) override;
    void stopOfdExchange() override;
    void setOfdConfig(const FDOSenderConfig& config) override;
    FDOSenderConfig getOfdConfig() override;
    std::string getErrorDescription(std::int32_t code) override;
    void applyPassword() override;

    // One field of a device table as text (UTF-8) or number, under the password of `userType`,
    // for the callers that use the device for it; every other access goes through getTables().
    std::string readTableString(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                                std::uint8_t userType);
    std::uint64_t readTableInt(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                               std::uint8_t userType);
    void writeTableInt(std::uint8_t table, std::uint16_t row, std::uint8_t field,
                       std::uint64_t value, std::uint8_t userType);

    // Switches the V1 framing's plain transfer on or off, on the device and here. Exception 51
    // on any other protocol; BadCommandResultException when the device refuses.
    void setPlainTransferMode(bool on);
    // Exception 51 unless the transport is a serial port; nothing happens when it already runs
    // at `rate` with `timeoutMs`. Otherwise the device's port 0 gets the rate and the timeout
    // (BadCommandResultException 51 for a rate the device has no code for, or the device's
    // refusal), then the open port and the transport follow.
    void setBaudrate(std::int32_t rate, std::int64_t timeoutMs);
    // Sets the device's clock and date to the local time of `time` (seconds since 1970) with the
    // commands 21, 22 and 23; the first non-zero result throws BadCommandResultException.
    void setDateTime(std::int64_t time);

    // Polls the short status every 100 ms (never past `limit`) while the device prints (submode
    // 5) and answers the last result; -50 when it still prints after `limit`.
    static constexpr std::chrono::milliseconds kPrintWaitLimit{120000};
    std::int32_t waitPrintDone(std::chrono::milliseconds limit = kPrintWaitLimit);
    bool isPrinting();

    // Loads a BMP picture into the graphics buffer from `firstLine` on (raised to the device's
    // first line) and answers the last line loaded. The picture is read from `file` as it was
    // opened and checked, never opened again by name. Alignment: 0 left, 1 centre, 2 right, any
    // other centred. BadCommandResultException 9 for a file that is no readable BMP or does not
    // fit the buffer (checked before the pixels are read), or with the result of a refused load.
    std::uint16_t loadImage(linkwork::ClientFileReader& file, std::uint8_t bufferType,
                            std::uint16_t firstLine, std::uint8_t alignment);

    // Renders the items into `renderer` under the current user's password, then sends the
    // commands it collected in order; a failed command is sent again while recoverFromError
    // allows (its wait for the printing is bounded by `printWait`), else
    // BadCommandResultException with its result and the rest stay unsent.
    void printItems(const std::vector<std::shared_ptr<receipt::item::Abstract>>& items,
                    receipt::InContextRenderer& renderer,
                    std::chrono::milliseconds printWait = kPrintWaitLimit);
    // Fiscal storage documents as TLV (korvel_fiscal_printer_documents.cpp).
    // One TLV into the document being built: the value text is read by the tag's type (hex
    // bytes, decimal number or FVLN, text). LogicException 11 for an unknown tag, 12 for a text
    // that does not convert or a type the write does not take; OutOfRangeException (-9) for a
    // value its tag cannot hold or a text without a cp866 form; BadCommandResultException with
    // the device's code when the FS refuses. Nothing is sent unless the value converted.
    void putTlv(std::uint16_t tag, const std::string& utf8);
    void putTlvBytes(std::uint16_t tag, const std::vector<std::uint8_t>& bytes);
    void putTlvUint(std::uint16_t tag, std::uint64_t value);

    // One stored document, with its OFD ticket when asked for and the FS has one. The FS's
    // refusals raise BadCommandResultException with its code; a document whose blocks end before
    // or run past the announced length raises it with -11.
    ArchiveDocument readFsDocument(std::uint32_t number, bool withTicket);
    // The document as a tree: its type as the root tag at depth 0, its TLVs at depth 1.
    std::unique_ptr<tlv::Stlv> readFsDocumentTlv(std::uint32_t number);
    // The last registration document alone.
    ArchiveList readRegistrationDocument();
    // Reads a document with its ticket and appends it; the registration document is skipped.
    void addDocToArchive(std::uint32_t number, ArchiveList& list);
    // Appends the ticket structure (tag 107) to the document's bytes.
    static void addFDOTicketToDoc(ArchiveDocument& document);
    // Whether `tag` occurs anywhere in the tree.
    static bool filterByTag(const tlv::TlvList& list, std::uint16_t tag);
    // The archive of the documents from first to last; status kArchiveBadRange (and no bytes,
    // nothing sent) when first > last, else 0.
    std::vector<std::uint8_t> crpt_archive(const ArchiveParams& params, std::uint8_t& status);
    static std::vector<std::uint8_t> createBinaryArchive(const ArchiveParams& params,
                                                         const ArchiveList& list);

  private:
    std::shared_ptr<NativeFiscalPrinter> native_;
    DeviceProperties properties_;
    std::unique_ptr<DeviceTables> tables_;
    std::unordered_map<std::int32_t, std::string> errorTexts_;
    std::unique_ptr<FDOSenderService> ofdService_;
    bool builtInLink_ = false;
};

// A device object for a connection URI; nothing is opened or sent. Exception 51 "can't parse
// url" when no transport can be made.
std::unique_ptr<KorvelFiscalPrinter> createDevice(const std::string& uri);

}  // namespace vestra
