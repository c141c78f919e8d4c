// Pictures into the device's graphics buffer.
#include <fcntl.h>
#include <spdlog/logger.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/picture/bmp_picture.hpp"
#include "linkwork/client_file_reader.hpp"
#include "linkwork/driver_log_flags.hpp"
#include "linkwork/logger.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

// Tested against g_logFlags as a mask, so other set bits do not turn this logger on.
constexpr std::uint64_t kPictureLogFlag = 0x10;
// Without the "512" buffer: lines of 320 dots, 1200 of them.
constexpr std::uint32_t kClassicLineWidth = 320;
constexpr std::uint32_t kClassicLineCount = 1200;

std::shared_ptr<spdlog::logger> pictureLogger() {
    // The level is chosen once, on the first call, and the static keeps the result, so a later
    // change of g_logFlags has no effect here. With the flag clear the level is off, which
    // silences the first-line warning in loadImage as well as its debug line.
    static const auto logger = [] {
        auto l = linkwork::getLogger("vestra::KorvelFiscalPrinter::loadImage");
        l->set_level((g_logFlags & kPictureLogFlag) != 0 ? spdlog::level::debug
                                                         : spdlog::level::off);
        return l;
    }();
    return logger;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void refuse(const std::string& detail) {
    throw BadCommandResultException(result::kIncorrectParameterValue,
                                    picture::invalidBmpText(detail));
}

}  // namespace

std::uint16_t KorvelFiscalPrinter::loadImage(linkwork::ClientFileReader& source,
                                             std::uint8_t bufferType, std::uint16_t firstLine,
                                             std::uint8_t alignment) {
    const auto logger = pictureLogger();
    const std::string& fileName = source.path();
    // The BMP reader takes a stream: one over a copy of the descriptor that was checked.
    const int fd = ::fcntl(source.descriptor(), F_DUPFD_CLOEXEC, 0);
    // Once fdopen succeeds, the stream owns the copied descriptor and closes it on every exit,
    // exceptions included, while the descriptor in `source` stays open.
    std::unique_ptr<std::FILE, FileCloser> file(fd < 0 ? nullptr : ::fdopen(fd, "rb"));
    if (!file) {
        // A failed fdopen does not take over the descriptor, so the copy is closed by hand.
        if (fd >= 0) ::close(fd);
        picture::refuseUnreadable(fileName);
    }
    // A duplicated descriptor shares its file offset with the original, so earlier reads through
    // `source` may have moved it.
    std::rewind(file.get());
    const auto header = picture::readBmpHeader(file.get(), source.size(), fileName);

    const DeviceProperties& p = getDeviceProperties();
    const bool buffer512 = p.supportsGraphics512();
    // The 512 width comes in bytes of eight dots: 64 bytes make a line of 512 dots.
    const std::uint32_t lineWidth =
        buffer512 ? static_cast<std::uint32_t>(p.getMaxDrawLineWidth512()) * 8 : kClassicLineWidth;
    const std::uint32_t lineCount = buffer512 ? p.getMaxDrawLineCount512() : kClassicLineCount;
    std::uint32_t first = firstLine;
    // Raised before the room is worked out, so the space check, the load commands and the returned
    // line all start from the corrected number.
    if (first < p.getFirstDrawLine()) {
        logger->warn("passed first graphics line incorrect: {}, setting to minimal: {}", first,
                     p.getFirstDrawLine());
        first = p.getFirstDrawLine();
    }
    // Both size checks rely on the header alone and must stay ahead of readBmpPixels, which
    // allocates by that size.
    if (header.height > lineCount || header.width > lineWidth) {
        refuse(fmt::format("too large {}x{}, max {}x{}", header.width, header.height, lineWidth,
                           lineCount));
    }
    // Signed: a first line beyond the buffer leaves a negative room, which no picture fits.
    const std::int64_t room = static_cast<std::int64_t>(lineCount) - first;
    if (room < static_cast<std::int64_t>(header.height)) {
        refuse(fmt::format("not enough space in printer buffer for image, {} lines does not fit",
                           room));
    }

    const auto picture = picture::readBmpPixels(file.get(), header, fileName);
    file.reset();
    const auto groups = picture::toLineGroups(picture, lineWidth, alignment);
    logger->debug("loading {}x{} picture from line {} in {} commands", picture.width,
                  picture.height, first, groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto start = static_cast<std::uint16_t>(first + picture::kRowsPerGroup * g);
        const auto r =
            buffer512 ? getNative().loadGraphics512(static_cast<std::uint8_t>(lineWidth / 8), start,
                                                    groups[g].rowCount, bufferType, groups[g].bytes)
                      : getNative().loadGraphicsEx(start, groups[g].bytes);
        // A refusal ends the loading here; groups the device has already taken are not undone.
        r.throwOnError();
    }
    return static_cast<std::uint16_t>(first + header.height - 1);
}

}  // namespace vestra
