/*
 * Asks the firmware service which firmware it offers for a serial number, and downloads a firmware
 * part by part into a stream. Both entry points check the serial, build a transport from the
 * endpoint and go through Exchange::run, which opens a connection, sends one encrypted request,
 * reads header and body, and decrypts the answer. The server's result is checked before other
 * fields are read. A download carries its state from part to part in DownloadProgress, whose
 * values decide the next request and the end of the loop.
 */
#include "device/firmware/tarn_client.hpp"

#include <fmt/core.h>
#include <spdlog/logger.h>

#include <ctime>
#include <memory>
#include <vector>

#include "device/firmware/firmware_settings.hpp"
#include "device/firmware/tarn_tlv.hpp"
#include "linkwork/io_layer.hpp"
#include "linkwork/logger.hpp"
#include "messages/result_code.hpp"

namespace vestra {

namespace {

std::uint32_t now() { return static_cast<std::uint32_t>(std::time(nullptr)); }

// Where a download stands: the part count and version learnt from the first answer, the number
// of the last part received.
struct DownloadProgress {
    // 0 means that no answer has been accepted yet.
    std::uint32_t partCount = 0;
    // Starts as the caller's version and is replaced by the one in the first answer, so later
    // requests name that version even when the caller passed 0.
    std::uint32_t version = 0;
    std::uint32_t part = 0;
};

// One request and the plain payload of its answer, over a new connection.
struct Exchange {
    linkwork::IoLayer& io;
    const TarnEndpoint& endpoint;
    const std::string& serial16;
    spdlog::logger& logger;

    // Returns 0 and fills the payload only when every step succeeds; on failure the payload is
    // left as it was. The result tells a connection that could not be opened from an exchange that
    // broke off after opening.
    int run(const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& payload) {
        if (io.isOpen()) io.close();
        if (!io.open()) return result::kServerConnectionFailed;
        std::uint8_t head[tarn::kHeaderSize];
        const bool sent =
            io.writeExactly(request.data(), request.size()) && io.readExactly(head, sizeof head);
        const auto header = sent ? tarn::tarnReadHeader(head) : std::nullopt;
        // The header gives the body's length, so the body can be read exactly; without a valid
        // header the buffer stays empty and the read below is skipped.
        std::vector<std::uint8_t> body(header ? header->payloadLength : 0);
        const bool received = header && io.readExactly(body.data(), body.size());
        io.close();
        if (!received) return result::kIoError;
        // The answer is opened with the same serial, key and IV that the callers use to build the
        // request.
        auto plain =
            tarn::tarnOpenPayload(*header, std::move(body), serial16, endpoint.key, endpoint.iv);
        if (!plain) {
            logger.error("server answer cannot be decrypted: bad length or padding");
            return result::kIoError;
        }
        payload = std::move(*plain);
        return 0;
    }
};

// The server's result; logged when it is not 0.
int serverResult(const tarn::TlvList& answer, spdlog::logger& logger) {
    const auto code =
        tarn::findUint8Tlv(tarn::findStlv(answer, tarn::kTagServerAnswer), tarn::kTagResult);
    if (code == 0) return 0;
    logger.error("server answer {}:{}", code, tarn::tarnErrorText(code));
    return result::kIoError;
}

// Only creates the transport, which Exchange::run opens later. The result may be null, so callers
// test it before use.
std::unique_ptr<linkwork::IoLayer> makeTransport(const TarnEndpoint& endpoint) {
    auto io = linkwork::IoLayer::createFromURI(endpoint.uri());
    if (io) io->setLogLevel(spdlog::level::info);
    return io;
}

// Fetches the part after progress.part, checks it against what earlier answers said, and appends
// it to the stream. Any result other than 0 ends the download, and parts written before it remain
// in the stream.
int tarnExchange(Exchange& exchange, std::ostream& out, DownloadProgress& progress) {
    const std::uint32_t wanted = progress.part + 1;
    const auto request =
        tarn::tarnMakeRequest(tarn::downloadPartPayload(now(), progress.version, wanted),
                              exchange.serial16, exchange.endpoint.key, exchange.endpoint.iv);
    // Done once, before the first part; the same transport object serves the whole download, so
    // the level holds for the later parts too.
    if (progress.part == 0) exchange.io.setLogLevel(spdlog::level::err);
    std::vector<std::uint8_t> payload;
    if (const int r = exchange.run(request, payload); r != 0) return r;

    const auto answer = tarn::parseTlv(payload.data(), payload.size());
    // Comes before the lookups below, because a missing tag throws: an error answer without part
    // data is thus reported as the server's error.
    if (const int r = serverResult(answer, exchange.logger); r != 0) return r;
    const auto& part = tarn::findStlv(answer, tarn::kTagPartAnswer);
    const std::uint32_t partCount = tarn::findUint32Tlv(part, tarn::kTagPartCount);
    const std::uint32_t version = tarn::findUint32Tlv(part, tarn::kTagVersion);
    const std::uint32_t number = tarn::findUint32Tlv(part, tarn::kTagPart);
    const auto& data = tarn::findTlv(part, tarn::kTagData).bytes;
    // Only the part asked for, of one firmware, makes a whole image; anything else would leave a
    // damaged file that looks complete, or a download that never ends.
    if (progress.partCount == 0) {
        // A count of 0 would look like "no answer yet" on the next call, and the loop's test of
        // part against count could not end the download.
        if (partCount == 0) {
            exchange.logger.error("server offers a firmware of no parts");
            return result::kIoError;
        }
        progress.partCount = partCount;
        progress.version = version;
    } else if (version != progress.version || partCount != progress.partCount) {
        exchange.logger.error("server changed the firmware during the download: {} of {} parts",
                              version, partCount);
        return result::kIoError;
    }
    if (number != wanted) {
        exchange.logger.error("server sent part {} instead of part {}", number, wanted);
        return result::kIoError;
    }
    // The next call asks for this number plus one. With three parts the requests are for 1, 2 and
    // 3, and the caller's loop ends when part equals partCount.
    progress.part = number;
    exchange.logger.info("version: {} part {} of {}", progress.version, progress.part,
                         progress.partCount);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    if (!out) {
        exchange.logger.error("firmware part {} cannot be written", number);
        return result::kIoError;
    }
    return 0;
}

}  // namespace

// The timeout is not among the settings and keeps its default of 30000 ms.
TarnEndpoint TarnEndpoint::fromSettings() {
    TarnEndpoint e;
    e.host = settings::firmwareHost();
    e.port = settings::firmwarePort();
    e.key = settings::firmwareKey();
    e.iv = settings::firmwareIv();
    return e;
}

std::string TarnEndpoint::uri() const {
    return fmt::format("tcp://{}:{}?timeout={}", host, port, timeoutMs);
}

int TARN_offered_firmware(const std::string& serial, OfferedFirmware& offered,
                          const TarnEndpoint& endpoint) {
    const auto logger = linkwork::getLogger("TARN_offered_firmware");
    if (!tarn::isValidSerial(serial)) {
        logger->error("invalid serial: {}", serial);
        return result::kOutOfRange;
    }
    const std::string s16 = tarn::serial16(serial);
    auto io = makeTransport(endpoint);
    if (!io) return result::kServerConnectionFailed;
    Exchange exchange{*io, endpoint, s16, *logger};
    std::vector<std::uint8_t> payload;
    const auto request =
        tarn::tarnMakeRequest(tarn::offeredFirmwarePayload(now()), s16, endpoint.key, endpoint.iv);
    if (const int r = exchange.run(request, payload); r != 0) return r;

    const auto answer = tarn::parseTlv(payload.data(), payload.size());
    if (const int r = serverResult(answer, *logger); r != 0) return r;
    const auto& offer = tarn::findStlv(answer, tarn::kTagOfferedAnswer);
    // Filled apart from the caller's object, so that a lookup that throws halfway leaves the
    // caller's object unchanged.
    OfferedFirmware result;
    result.documentNumber = tarn::findUint32Tlv(offer, tarn::kTagServerDocument);
    result.dateTime = tarn::findUint32Tlv(offer, tarn::kTagTime);
    result.version = tarn::findUint32Tlv(offer, tarn::kTagVersion);
    result.partCount = tarn::findUint8Tlv(offer, tarn::kTagPartCount);
    logger->info("server offered: fw: {} of {} pargs", result.version, result.partCount);
    offered = result;
    return 0;
}

int TARN_download_firmware(std::ostream& out, const std::string& serial, std::uint32_t version,
                           const TarnEndpoint& endpoint) {
    static const auto logger = linkwork::getLogger("TARN_download_firmware");
    if (!tarn::isValidSerial(serial)) {
        logger->error("invalid serial: {}", serial);
        return result::kOutOfRange;
    }
    logger->info("Downloading firmware for serial: {} with UIN: {}", serial, tarn::tarnUin(serial));
    // No parts known and none received, so the first request is for part 1 of the caller's
    // version.
    DownloadProgress progress{0, version, 0};
    const std::string s16 = tarn::serial16(serial);
    auto io = makeTransport(endpoint);
    if (!io) return result::kServerConnectionFailed;
    Exchange exchange{*io, endpoint, s16, *logger};
    // Every answer moves the part number on by one or ends the download, so this ends after at
    // most the first answer's part count.
    do {
        if (const int r = tarnExchange(exchange, out, progress); r != 0) return r;
    } while (progress.part != progress.partCount);
    return 0;
}

}  // namespace vestra
