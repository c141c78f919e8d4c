// Pictures into the device's graphics buffer.
#include <spdlog/logger.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/picture/bmp_picture.hpp"
#include "linkwork/driver_log_flags.hpp"
#include "linkwork/logger.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

constexpr std::int32_t kBadPicture = 9;
constexpr std::uint64_t kPictureLogFlag = 0x10;
// Without the "512" buffer: lines of 320 dots, 1200 of them.
constexpr std::uint32_t kClassicLineWidth = 320;
constexpr std::uint32_t kClassicLineCount = 1200;

std::shared_ptr<spdlog::logger> pictureLogger() {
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
    throw BadCommandResultException(kBadPicture, picture::invalidBmpText(detail));
}

}  // namespace

std::uint16_t KorvelFiscalPrinter::loadImage(const std::string& fileName, std::uint8_t bufferType,
                                             std::uint16_t firstLine, std::uint8_t alignment) {
    const auto logger = pictureLogger();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
    struct stat info {};
    // Only a regular file: a pipe or a device could hold the reader forever.
    if (!file || ::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        refuse(fileName + ": cannot be read");
    }
    const auto header =
        picture::readBmpHeader(file.get(), static_cast<std::uint64_t>(info.st_size), fileName);

    const DeviceProperties& p = getDeviceProperties();
    const bool buffer512 = p.supportsGraphics512();
    const std::uint32_t lineWidth =
        buffer512 ? static_cast<std::uint32_t>(p.getMaxDrawLineWidth512()) * 8 : kClassicLineWidth;
    const std::uint32_t lineCount = buffer512 ? p.getMaxDrawLineCount512() : kClassicLineCount;
    std::uint32_t first = firstLine;
    if (first < p.getFirstDrawLine()) {
        logger->warn("passed first graphics line incorrect: {}, setting to minimal: {}", first,
                     p.getFirstDrawLine());
        first = p.getFirstDrawLine();
    }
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
        r.throwOnError();
    }
    return static_cast<std::uint16_t>(first + header.height - 1);
}

}  // namespace vestra
