// Fiscal storage documents read as TLV, and the archive file of a range of them.
#include <fmt/format.h>
#include <spdlog/logger.h>

#include <boost/crc.hpp>

#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/tlv/tag_dictionary.hpp"
#include "device/tlv/tag_formatters.hpp"
#include "device/tlv/tag_numbers.hpp"
#include "device/tlv/tlv_parser.hpp"
#include "linkwork/logger.hpp"
#include "messages/result_code.hpp"
#include "protocol/device_date.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {

namespace {

constexpr std::uint8_t kDumpMode = 1;
// A document is at most 65535 bytes; blocks carry at least one byte each, so a device still
// in dump mode after this many blocks is not draining.
constexpr int kMaxDrainBlocks = 65536;

// Callers keep the result in a function-local static, so the lookup and the level change run once
// per calling function.
std::shared_ptr<spdlog::logger> namedLogger(const char* name) {
    auto logger = linkwork::getLogger(name);
    logger->set_level(spdlog::level::debug);
    return logger;
}

// The data of every FF 3B answer while the device stays in dump mode (an earlier read left
// data waiting), up to a refusal or an empty block.
void drainDumpMode(KorvelFiscalPrinter& device, std::vector<std::uint8_t>* keep) {
    const auto status = device.getNative().readLongStatus();
    status.throwOnError();
    // The upper four bits are dropped before the comparison: a mode byte of 0x21 gives 1 and is
    // drained, while 0x12 gives 2 and returns without reading a block.
    if ((status.mode & 0x0F) != kDumpMode) return;
    for (int block = 0; block < kMaxDrainBlocks; ++block) {
        const auto answer = device.getNative().fsDocTLVRead();
        // A refusal here is an ordinary end and is not raised as an error. Blocks already appended
        // to keep stay there.
        if (answer.error != 0 || answer.data.empty()) return;
        if (keep != nullptr) keep->insert(keep->end(), answer.data.begin(), answer.data.end());
    }
    throw BadCommandResultException(result::kProtocolError, "dump mode does not end");
}

std::shared_ptr<const tlv::TlvList> parseDocument(const std::vector<std::uint8_t>& bytes) {
    return std::make_shared<const tlv::TlvList>(
        tlv::parseTlv(bytes.data(), bytes.size(), 1, tlv::getTagInfo));
}

// Looks at the list's own items without entering nested ones, unlike filterByTag. The pointer
// still belongs to the list and must not outlive it; nullptr means the tag is absent, and of
// duplicates the first wins.
const tlv::AbstractTLV* topLevel(const tlv::TlvList& list, std::uint16_t tag) {
    for (const tlv::TlvPtr& item : list) {
        if (item->getTag() == tag) return item.get();
    }
    return nullptr;
}

// Lowest byte first: 0x0104 with width 2 is appended as 04 01. Bits above the width are dropped
// silently, so the range has to be checked before the call.
void appendLe(std::vector<std::uint8_t>& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// Clears waiting data first, because leftover blocks would otherwise be taken for the start of
// this document. The request then announces type and length, and the blocks are collected until
// exactly that length has arrived.
ArchiveDocument KorvelFiscalPrinter::readFsDocument(std::uint32_t number, bool withTicket) {
    drainDumpMode(*this, nullptr);
    ArchiveDocument document;
    const auto head = getNative().fsDocTLVRequest(number);
    head.throwOnError();
    document.type = static_cast<std::uint8_t>(head.documentType);
    document.length = head.documentLength;
    // The FS refuses the block after the last one; each block adds at least one byte, so the
    // loop ends within length + 1 rounds.
    while (true) {
        const auto block = getNative().fsDocTLVRead();
        const std::size_t have = document.bytes.size();
        if (block.error != 0) {
            // A refusal counts as the normal end only when all announced bytes are in. With 300
            // announced and 200 received, the device's error is thrown instead of returning a cut
            // document.
            if (have != document.length) block.throwOnError();
            break;
        }
        // With 300 bytes announced and 250 held, a block of 60 would make 310 and is rejected
        // before it is stored. An empty block is accepted as an end only at exactly 300.
        if (block.data.empty() || have + block.data.size() > document.length) {
            // The archive's index is built from the announced length: a document that ends
            // early or runs long cannot be stored faithfully.
            if (block.data.empty() && have == document.length) break;
            throw BadCommandResultException(
                result::kProtocolError,
                fmt::format("document {}: {} bytes announced, {} delivered", number,
                            document.length, have + block.data.size()));
        }
        document.bytes.insert(document.bytes.end(), block.data.begin(), block.data.end());
    }
    if (withTicket) {
        const auto ticket = getNative().fsTicketRequest(number);
        // The ticket is optional: when the request is refused the field stays empty, the document
        // is still returned, and addFDOTicketToDoc later leaves it unchanged.
        if (ticket.error == 0) document.ticket = ticket;
    }
    return document;
}

// The document type becomes the tag of the outer item and the parsed contents its children. No
// ticket is requested, since only the archive needs one.
std::unique_ptr<tlv::Stlv> KorvelFiscalPrinter::readFsDocumentTlv(std::uint32_t number) {
    const ArchiveDocument document = readFsDocument(number, false);
    return std::make_unique<tlv::Stlv>(
        document.type,
        tlv::parseTlv(document.bytes.data(), document.bytes.size(), 1, tlv::getTagInfo));
}

// Uses the registration count as the number of the registration to read, which selects the latest
// one. The first answer carries the beginning of the document and dump mode delivers the rest. The
// returned list holds this single document, as addDocToArchive expects.
ArchiveList KorvelFiscalPrinter::readRegistrationDocument() {
    const auto duration = getNative().getFsDuration();
    duration.throwOnError();
    const auto first =
        getNative().fsGetRegTag(duration.registrationsCount, FsGetRegTagCommand::kWholeDocument);
    first.throwOnError();
    ArchiveDocument document;
    document.type = 1;
    // Must be stored before the drain, which appends the following blocks behind it.
    document.bytes = first.data;
    drainDumpMode(*this, &document.bytes);
    // The length field has 16 bits; without this check 65536 bytes would be recorded as length 0.
    if (document.bytes.size() > 0xFFFF) {
        throw OutOfRangeException("registration document longer than 65535 bytes");
    }
    document.length = static_cast<std::uint16_t>(document.bytes.size());
    document.parsed = parseDocument(document.bytes);
    return ArchiveList{std::move(document)};
}

// Needs the registration document at list[0] and skips the number that document already carries,
// so it is not stored twice. The new document is appended as the last step, so an exception while
// reading or parsing leaves the list as it was.
void KorvelFiscalPrinter::addDocToArchive(std::uint32_t number, ArchiveList& list) {
    static const auto logger = namedLogger("addDocToArchive");
    if (list.empty()) throw OutOfRangeException("archive has no registration document");
    // Stays 0 when the registration document has no number at its top level.
    std::uint32_t registrationNumber = 0;
    if (list[0].parsed != nullptr) {
        if (const auto* item = topLevel(*list[0].parsed, tlv::tag::kDocumentNumber)) {
            registrationNumber = static_cast<std::uint32_t>(tlv::numericValue(*item));
        }
    }
    if (number == registrationNumber) {
        logger->warn(
            "requested document {}, skip this doc because registration document is always the "
            "first one in format",
            number);
        return;
    }
    ArchiveDocument document = readFsDocument(number, true);
    // Parsing comes before the ticket is added: the ticket takes a value from the parsed items.
    // The parsed list is not rebuilt afterwards, so filterByTag does not see the tags inside the
    // ticket.
    document.parsed = parseDocument(document.bytes);
    addFDOTicketToDoc(document);
    list.push_back(std::move(document));
}

// Builds a nested item from the ticket's time and sign and appends its encoded form to the raw
// bytes. Length grows by the same amount, because createBinaryArchive rejects a document whose
// length and byte count differ. Without a usable ticket or a parsed list the document stays
// unchanged.
void KorvelFiscalPrinter::addFDOTicketToDoc(ArchiveDocument& document) {
    static const auto logger = namedLogger("addDocToArchive");
    logger->trace("addFDOTicketToDoc");
    if (!document.ticket || document.ticket->error != 0 || document.parsed == nullptr) return;
    logger->debug("adding operator approve stlv tag 107");
    tlv::Stlv ticket(tlv::tag::kTicket);
    ticket.add(std::make_unique<tlv::UnixTimeTLV>(
        tlv::tag::kDateTime,
        static_cast<std::uint32_t>(ymdhmToTime(document.ticket->ticketDateTime))));
    ticket.add(std::make_unique<tlv::ByteArrayTLV>(
        tlv::tag::kOfdSign, std::vector<std::uint8_t>(document.ticket->ofdFiscalSign.begin(),
                                                      document.ticket->ofdFiscalSign.end())));
    // Copied from the document's top level when present; otherwise the ticket is written without
    // it.
    if (const auto* inn = topLevel(*document.parsed, tlv::tag::kOfdInn)) {
        ticket.add(std::make_unique<tlv::StringTLV>(tlv::tag::kOfdInn, inn->getValueString()));
    }
    const std::vector<std::uint8_t> bytes = tlv::toBytes(ticket);
    // The sum is taken in a wider type and checked before anything changes: 65500 + 60 = 65560
    // throws, where a 16-bit length would have wrapped to 24.
    if (document.length + bytes.size() > 0xFFFF) {
        throw OutOfRangeException("document with its ticket longer than 65535 bytes");
    }
    document.bytes.insert(document.bytes.end(), bytes.begin(), bytes.end());
    document.length = static_cast<std::uint16_t>(document.length + bytes.size());
}

// Searches depth first and stops at the first match, so a tag nested at any level selects the
// whole document.
bool KorvelFiscalPrinter::filterByTag(const tlv::TlvList& list, std::uint16_t tag) {
    for (const tlv::TlvPtr& item : list) {
        if (item->getTag() == tag) return true;
        if (const auto* stlv = dynamic_cast<const tlv::Stlv*>(item.get())) {
            if (filterByTag(stlv->children(), tag)) return true;
        }
    }
    return false;
}

// A reversed range is reported through status with an empty result, before the device is asked for
// anything. Failures while reading or building come as exceptions and leave status untouched, so
// it is meaningful only after a normal return.
std::vector<std::uint8_t> KorvelFiscalPrinter::crpt_archive(const ArchiveParams& params,
                                                            std::uint8_t& status) {
    static const auto logger = namedLogger("crpt_archive");
    logger->debug("from doc: {} to doc: {}", params.firstDocument, params.lastDocument);
    logger->debug("include crc: {}", params.includeCrc);
    logger->debug("filter by tag: {}", params.filterTag);
    if (params.firstDocument > params.lastDocument) {
        logger->error("first doc({}) > last doc({})", params.firstDocument, params.lastDocument);
        status = kArchiveBadRange;
        return {};
    }
    ArchiveList list = readRegistrationDocument();
    // 64-bit counter: a range ending at 4294967295 ends there instead of wrapping.
    for (std::uint64_t number = params.firstDocument; number <= params.lastDocument; ++number) {
        addDocToArchive(static_cast<std::uint32_t>(number), list);
    }
    std::vector<std::uint8_t> bytes = createBinaryArchive(params, list);
    status = 0;
    return bytes;
}

// Layout, all numbers little-endian: the four letters, a 4-byte document count, one 4-byte offset
// per document, then the records of 2-byte type, 2-byte length and data, and last the optional
// checksum.
std::vector<std::uint8_t> KorvelFiscalPrinter::createBinaryArchive(const ArchiveParams& params,
                                                                   const ArchiveList& list) {
    static const auto logger = namedLogger("createBinaryArchive");
    if (list.empty()) {
        logger->error("empty docs archive nothing to save");
        throw BadCommandResultException(result::kOutOfRange);
    }
    std::vector<const ArchiveDocument*> selected;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ArchiveDocument& document = list[i];
        if (document.bytes.size() != document.length) {
            // The index is built from the lengths; bytes that differ would shift every record
            // after this one.
            throw OutOfRangeException(fmt::format("archive document {} holds {} bytes, not {}", i,
                                                  document.bytes.size(), document.length));
        }
        // The first document is kept whatever the filter says, and filter 0 keeps all. With a
        // non-zero filter, a later document that has no parsed list is left out.
        if (i == 0 || params.filterTag == 0 ||
            (document.parsed != nullptr && filterByTag(*document.parsed, params.filterTag))) {
            selected.push_back(&document);
        }
    }
    std::vector<std::uint8_t> out;
    logger->debug("writing header");
    out.insert(out.end(), {'C', 'R', 'P', 'T'});
    logger->debug("writing document number: {}", selected.size());
    appendLe(out, selected.size(), 4);
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        logger->debug("writing doc {} index: {}", i, offset);
        // Offsets count from the first record, not from the start of the file. Lengths 100, 50 and
        // 30 give 0, 104 and 158, the extra 4 being each record's type and length fields. The
        // check precedes the write because appendLe would cut a larger offset.
        if (offset > 0xFFFFFFFFu) throw OutOfRangeException("archive larger than its index");
        appendLe(out, offset, 4);
        offset += selected[i]->length + 4u;
    }
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const ArchiveDocument& document = *selected[i];
        logger->debug("writing doc {} data", i);
        logger->debug("writing doc {} type", i);
        appendLe(out, document.type, 2);
        logger->debug("writing doc {} len", i);
        appendLe(out, document.length, 2);
        logger->debug("writing doc {} TLV of size {}", i, document.bytes.size());
        out.insert(out.end(), document.bytes.begin(), document.bytes.end());
    }
    // The checksum covers everything written so far, including the opening letters and the index,
    // so it has to be appended last.
    if (params.includeCrc) {
        boost::crc_32_type crc;
        crc.process_bytes(out.data(), out.size());
        appendLe(out, crc.checksum(), 4);
    }
    return out;
}

}  // namespace vestra
