// The device's custom font: whole fonts from wqf files, single glyphs, reset, hash and metrics.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "classic/classic_interface_impl.hpp"
#include "classic/property_file.hpp"
#include "classic/range_checks.hpp"
#include "commands/execute.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/font/wqf_parser.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"
#include "protocol/hex_text.hpp"

namespace vestra {
namespace {

// The largest wqf file a client may name: the format's glyphs stay below this.
constexpr std::uint64_t kLargestFontFile = 16'777'215;
constexpr std::array<std::uint8_t, 6> kResetFont{0xFE, 0x0A, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 6> kReadFontHash{0xFE, 0x09, 0x00, 0x00, 0x00, 0x00};

[[noreturn]] void unreadableFont() {
    throw BadCommandResultException(result::kUnknownError, "unable o get file size");
}

// The whole font file, once its header announces exactly the size the file has.
std::vector<std::uint8_t> readFontFile(const std::string& path, std::string_view property) {
    auto file = openPropertyFile(path, kLargestFontFile, property, "wqf font");
    if (!file || file->size() == 0) unreadableFont();
    try {
        std::vector<std::uint8_t> data = file->read(WQFParser::kHeaderSize);
        const WQFParser::Header header = WQFParser::readHeader(data);
        if (!header.valid) throwOutOfRange(property);
        const std::uint64_t glyphBytes =
            WQFParser::rowBytes(header.glyphWidth) * std::uint64_t{header.glyphHeight};
        const std::uint64_t expected =
            WQFParser::kHeaderSize + header.glyphCount * (glyphBytes + 1);
        if (file->size() != expected) throwOutOfRange(property);
        const std::vector<std::uint8_t> rest = file->read(expected - WQFParser::kHeaderSize);
        data.insert(data.end(), rest.begin(), rest.end());
        // A file that shrank after its size was taken.
        if (data.size() != expected) unreadableFont();
        return data;
    } catch (const linkwork::ClientFileError&) {
        unreadableFont();
    }
}

}  // namespace

void classic_interface::Impl::LoadFont() {
    WQFParser parser(readFontFile(FileName.get(), FileName.name()));
    const auto& glyphs = parser.getGlyphCommands();
    if (glyphs.empty()) throwOutOfRange(FileName.name());
    for (const auto& glyph : glyphs) {
        checkResult(execute(device->getNative().getProtocol(), *glyph));
    }
}

void classic_interface::Impl::LoadFontSymbol() {
    const ClassicBytes bitmap = BlockData.get();
    const std::uint16_t height = asUint16(SymbolHeight);
    const std::uint16_t width = asUint16(SymbolWidth);
    const std::uint8_t code = asUint8(SymbolCode);
    // The command's own check, made here so that the refusal reads as a range failure.
    if (bitmap.size() != WQFParser::rowBytes(width) * std::size_t{height}) {
        throw BadCommandResultException(result::kOutOfRange);
    }
    const PutCustomFontGlyphCommand glyph(code, width, height, bitmap);
    checkResult(execute(device->getNative().getProtocol(), glyph));
}

void classic_interface::Impl::ResetFont() {
    checkResult(device->getNative().protocolRider(kResetFont.data(), kResetFont.size()));
}

void classic_interface::Impl::ReadFontHash() {
    const auto answer =
        device->getNative().protocolRider(kReadFontHash.data(), kReadFontHash.size());
    checkResult(answer);
    // An empty answer empties the hash too: no hash of an earlier device or font stays.
    FontHashHex.set(bytesToHex(answer.data, true, false));
}

void classic_interface::Impl::GetFontMetrics() {
    auto& native = device->getNative();
    const auto metrics = native.readFontParametrs(asUint8(FontType));
    checkResult(metrics);
    PrintWidth.set(metrics.printWidth);
    CharWidth.set(metrics.symbolWidth);
    CharHeight.set(metrics.symbolHeight);
    FontCount.set(metrics.fontCount);
}

}  // namespace vestra
