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

#include "classic/classic_interface.hpp"
#include "classic/property_cell.hpp"
#include "classic/property_kinds.hpp"
#include "commands/default_settings.hpp"

namespace vestra {

class BadCommandResultException;
class BaseResponse;
struct BaseOperatorNumberResponse;
class KorvelFiscalPrinter;

inline constexpr const char* kDriverVersion = "1.6.0.410";
inline constexpr const char* kDriverBuildDate = "2023-05-18T17:24:05";

// The connection URI a new instance holds: serial port COM0 at 4800 baud, 15000 ms.
std::string initialConnectionUri();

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
    // 0 writes ResultCode 0; a device code reads the device's own text first (when enabled);
    // any non-zero code throws BadCommandResultException.
    void checkResult(const BaseResponse& response);
    void checkOperatorResult(const BaseOperatorNumberResponse& response);
    void updateConnected();
    void refreshConnected();
    [[noreturn]] void notSupported();
    int handleBadCommandResult(const BadCommandResultException& error, const char* name);
    int handleStdException(const std::exception& error, const char* name);
    int handleUnknownException(const char* name);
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
    bool markedItemTagSent = false;
    // Device function 1: read the device's text of a failed command.
    bool errorDescriptionEnabled = true;
    // The device's text was read during the current call.
    bool errorDescriptionRead = false;
    // Device function 2: 1 gives fiscal documents as JSON.
    std::int32_t tlvOutputFormat = 0;
    // Device function 5: e-mail and contact tags are not printed.
    bool deviceFunction5 = false;
    // Device function 6: written-names tracking.
    bool writtenTracking = false;

  private:
    void writeModeProperties(std::uint8_t mode, std::uint8_t advancedMode);
    void replaceDevice(std::unique_ptr<KorvelFiscalPrinter> next);
};

}  // namespace vestra
