// Graphics and barcode commands of the simulated device. Loads fill its buffers; prints leave
// one text in the printer's events.
#include <string>

#include "tests/sim/command_table.hpp"

namespace sim {

namespace {

Answer operatorAnswer(const CommandRequest& r) { return AnswerWriter().u8(r.operatorNumber).ok(); }

// Reads `n` bytes, lowest first, with no bounds check of its own: E8 03 gives 0x03E8, or 1000. The
// cast to 64 bits comes before the shift because the fifth byte of a barcode number is shifted by
// 32, too far for an int.
std::uint64_t le(std::span<const std::uint8_t> data, std::size_t at, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(data[at + i]) << (8 * i);
    return v;
}

std::string number(std::uint64_t v) { return std::to_string(v); }

std::vector<std::uint8_t> bytesFrom(std::span<const std::uint8_t> data, std::size_t at) {
    return {data.begin() + static_cast<std::ptrdiff_t>(at), data.end()};
}

// Whether the device takes the print flags of 0xC3 and 0xC5, as it tells in its capabilities.
bool takesPrintFlags(const DeviceState& s) { return ((s.wide.flags >> 37) & 1) != 0; }

Answer loadGraphics512(const CommandRequest& r, DeviceState& s) {
    const std::size_t length = r.data[0];
    const std::size_t first = le(r.data, 1, 2);
    const std::size_t count = le(r.data, 3, 2);
    // Six head bytes precede the lines: the length, the first line, the count and one byte that is
    // not looked at. Three lines of 40 bytes thus need 6 + 120 = 126 bytes. Checking this before
    // the loop keeps `line + length` inside the request, and a refused load changes no line.
    if (length == 0 || r.data.size() - 6 != length * count)
        return Answer{result::badParameters, {}};
    for (std::size_t i = 0; i < count; ++i) {
        const auto* line = r.data.data() + 6 + i * length;
        s.graphics512Lines[static_cast<std::uint16_t>(first + i)].assign(line, line + length);
    }
    return operatorAnswer(r);
}

Answer loadGraphicsEx(const CommandRequest& r, DeviceState& s) {
    s.graphicsLines[static_cast<std::uint16_t>(le(r.data, 0, 2))] = bytesFrom(r.data, 2);
    return operatorAnswer(r);
}

Answer printGraphics512(const CommandRequest& r, DeviceState& s) {
    s.printerEvents.push_back("graphics512 " + number(le(r.data, 0, 2)) + " " +
                              number(le(r.data, 2, 2)) + " " + number(r.data[4]) + " " +
                              number(r.data[5]) + " " + number(r.data[6]));
    return operatorAnswer(r);
}

Answer printGraphicsEx(const CommandRequest& r, DeviceState& s) {
    const bool flags = takesPrintFlags(s);
    // The exact length depends on the capability bit, so it is checked here and not by the table
    // entry's fixed 4: five bytes with print flags, four without. `r.data[4]` exists only in the
    // longer form.
    if (r.data.size() != (flags ? 5u : 4u)) return Answer{result::badLength, {}};
    std::string event = "graphics " + number(le(r.data, 0, 2)) + " " + number(le(r.data, 2, 2));
    if (flags) event += " " + number(r.data[4]);
    s.printerEvents.push_back(event);
    return operatorAnswer(r);
}

Answer printBarcode(const CommandRequest& r, DeviceState& s) {
    s.printerEvents.push_back("barcode " + number(le(r.data, 0, 5)));
    return operatorAnswer(r);
}

Answer printBarcodeLine(const CommandRequest& r, DeviceState& s) {
    // The bytes after the head are the line itself, and the event records just how many there
    // were: 43 data bytes with print flags leave 40.
    const std::size_t head = takesPrintFlags(s) ? 3 : 2;
    if (r.data.size() < head) return Answer{result::badLength, {}};
    std::string event = "barcode line " + number(le(r.data, 0, 2));
    if (head == 3) event += " " + number(r.data[2]);
    s.printerEvents.push_back(event + " " + number(r.data.size() - head) + " bytes");
    return operatorAnswer(r);
}

Answer print2DBarcode(const CommandRequest& r, DeviceState& s) {
    std::string event = "2d barcode";
    for (std::size_t i = 0; i < r.data.size(); ++i) {
        // Bytes 1 and 2 form one little-endian number, and the extra step below passes over the
        // second of them, so ten data bytes come out as nine numbers.
        event += " " + number(i == 1 ? le(r.data, 1, 2) : r.data[i]);
        if (i == 1) ++i;
    }
    s.printerEvents.push_back(event);
    return AnswerWriter().u8(r.operatorNumber).bytes(s.barcode2DTail).ok();
}

Answer uploadData(const CommandRequest& r, DeviceState& s) {
    // A block may be shorter than 64 bytes and is kept at its own length. The second byte is the
    // block number, 0 to 127; the first is not used.
    if (r.data.size() > 2 + 64 || r.data[1] > 127) return Answer{result::badParameters, {}};
    s.uploadedBlocks[r.data[1]] = bytesFrom(r.data, 2);
    return operatorAnswer(r);
}

}  // namespace

void registerGraphicsCommands(CommandTable& t) {
    t.add(0x4E, {true, 6, loadGraphics512});
    t.add(0x4D, {true, 7, printGraphics512});
    t.add(0xC4, {true, 2, loadGraphicsEx});
    t.add(0xC3, {true, 4, printGraphicsEx});
    t.add(0xC2, {true, 5, printBarcode});
    t.add(0xC5, {true, 2, printBarcodeLine});
    t.add(0xDE, {true, 10, print2DBarcode});
    t.add(0xDD, {true, 2, uploadData});
}

}  // namespace sim
