/*
 * Builds fiscal documents as nested TLV byte strings and files them in the simulated storage. Each
 * builder ends in tlv(), which writes the four-byte tag and length prefix, and concat() joins
 * finished pieces into a document body. storeFsDocument() then indexes the body by number, with an
 * optional ticket, and fillSampleArchive() uses all of these to make five linked documents.
 */
#include "tests/sim/sim_fs_documents.hpp"

namespace sim {

// Tag 1018 (0x03FA) with a 12-byte value starts FA 03 0C 00. The length field has 16 bits, so a
// value must stay below 65536 bytes.
TlvBytes tlv(std::uint16_t tag, std::span<const std::uint8_t> value) {
    TlvBytes out{static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8),
                 static_cast<std::uint8_t>(value.size()),
                 static_cast<std::uint8_t>(value.size() >> 8)};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

TlvBytes tlvText(std::uint16_t tag, std::string_view bytes) {
    // The bytes go in as given, with no change of encoding, so callers pass text already in the
    // device's code page.
    return tlv(tag, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TlvBytes tlvNumber(std::uint16_t tag, std::uint64_t value, int width) {
    TlvBytes bytes;
    // The body runs before the test, so zero still takes one byte at width 0. There 10050 (0x2742)
    // becomes 42 27, while 1 at width 4 becomes 01 00 00 00.
    do {
        bytes.push_back(static_cast<std::uint8_t>(value));
        value >>= 8;
    } while (width == 0 ? value != 0 : static_cast<int>(bytes.size()) < width);
    return tlv(tag, bytes);
}

TlvBytes concat(std::initializer_list<TlvBytes> parts) {
    TlvBytes out;
    for (const TlvBytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

TlvBytes tlvStruct(std::uint16_t tag, std::initializer_list<TlvBytes> children) {
    // The parent's length covers its children with their own prefixes.
    return tlv(tag, concat(children));
}

void storeFsDocument(FsState& fs, std::uint32_t number, std::uint16_t type, TlvBytes bytes,
                     const FsTicket* ticket) {
    if (type == 1) {
        // The key is the current count of registrations, so `registrations` must be filled before
        // this call. The bytes are copied here because the next step moves them away.
        fs.registrationDocuments[static_cast<std::uint8_t>(fs.registrations.size())] = bytes;
    }
    // Storing under a number already in use replaces that document; a null ticket leaves any
    // earlier ticket for the number in place.
    fs.documents[number] = FsStoredDocument{type, std::move(bytes)};
    if (ticket != nullptr) fs.tickets[number] = *ticket;
}

void fillSampleArchive(FsState& fs) {
    const std::uint8_t sign[] = {0, 0, 0x12, 0x34, 0x56, 0x78};
    storeFsDocument(
        fs, 1, 1,
        concat({tlvText(1018, "7707083893  "), tlvText(1037, "0000000001012345"),
                tlvText(1017, "7704211201  "), tlvNumber(1062, 1, 1), tlvNumber(1209, 4, 1),
                tlvNumber(1040, 1, 4), tlvNumber(1012, 1715680800, 4), tlv(1077, sign)}));
    FsTicket ticket;
    ticket.dateTime = {24, 5, 14, 12, 0};
    for (std::size_t i = 0; i < ticket.ofdFiscalSign.size(); ++i) {
        ticket.ofdFiscalSign[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    storeFsDocument(
        fs, 2, 2,
        concat({tlvNumber(1038, 1, 4), tlvNumber(1040, 2, 4), tlvNumber(1012, 1715684400, 4),
                tlvText(1021, "\x88\xA2\xA0\xAD\xAE\xA2")}),
        &ticket);
    storeFsDocument(fs, 3, 3,
                    concat({tlvNumber(1040, 3, 4), tlvNumber(1054, 1, 1), tlvNumber(1020, 10050, 0),
                            tlvText(1017, "7704211201  "), tlv(1077, sign)}),
                    &ticket);
    // The four TLVs inside 1059 are its value, so a walk over the top level meets four entries:
    // 1040, 1054, 1059 and 1020.
    storeFsDocument(
        fs, 4, 3,
        concat({tlvNumber(1040, 4, 4), tlvNumber(1054, 2, 1),
                tlvStruct(1059, {tlvText(1030, "\x95\xAB\xA5\xA1"), tlvNumber(1079, 5025, 0),
                                 tlv(1023, std::vector<std::uint8_t>{2, 0x96}),
                                 tlvNumber(1043, 7538, 0)}),
                tlvNumber(1020, 7538, 0)}),
        &ticket);
    // Stored without a ticket, so a ticket request for document 5 finds nothing.
    storeFsDocument(fs, 5, 5,
                    concat({tlvNumber(1038, 1, 4), tlvNumber(1040, 5, 4), tlvNumber(1111, 5, 4),
                            tlvNumber(1118, 2, 4)}));
    // storeFsDocument() does not touch this counter, so it is set by hand; the next document
    // formed becomes number 6.
    fs.lastDocumentNumber = 5;
}

}  // namespace sim
