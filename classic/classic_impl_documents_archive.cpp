// Fiscal storage documents read back: a document's head by number, the whole document as text
// or JSON, registration results, OFD tickets, raw TLV blocks, and the CRPT archive file.
#include <cstdint>
#include <string>

#include "classic/archive_file.hpp"
#include "classic/classic_interface_impl.hpp"
#include "classic/range_checks.hpp"
#include "commands/fs_document_commands.hpp"
#include "commands/native_fiscal_printer.hpp"
#include "device/korvel_fiscal_printer.hpp"
#include "device/tlv/tag_numbers.hpp"
#include "device/tlv/tlv_text.hpp"
#include "messages/result_code.hpp"
#include "protocol/code_page.hpp"
#include "protocol/device_date.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
namespace {

using Impl = classic_interface::Impl;

// Device function 2 at this value gives documents as JSON.
constexpr std::int32_t kJsonOutput = 1;

// Fixed-width answer texts arrive blank-padded in the device code page.
std::string answerText(std::string text) {
    trimRight(text);
    return cp1251ToUtf8(text);
}

// Date is filled from what Time holds after its set, so the two properties agree even if the cell
// adjusts the value.
void writeDateTime(PropertyCell<std::int64_t>& time, PropertyCell<std::int64_t>& date,
                   std::int64_t value) {
    time.set(value);
    date.set(time.get());
}

void writeFiscalSign(Impl& impl, std::uint32_t sign) {
    impl.FiscalSign.set(sign);
    impl.FiscalSignAsString.set(std::to_string(impl.FiscalSign.get()));
}

// Both registration queries write their answer through here, which keeps their sets of properties
// identical. Call it only after checkResult has accepted the response.
void writeRegistrationResult(Impl& impl, const FsFiscalResultsResponse& r) {
    writeDateTime(impl.Time, impl.Date, ymdhmToTime(r.dateTime));
    impl.INN.set(cp1251ToUtf8(r.inn));
    impl.KKTRegistrationNumber.set(cp1251ToUtf8(r.rnm));
    impl.TaxType.set(r.taxCode);
    impl.WorkMode.set(r.workMode);
    impl.RegistrationReasonCode.set(r.reasonCode);
    impl.DocumentNumber.set(r.fdNumber);
    writeFiscalSign(impl, r.fiscalMark);
    impl.INNOFD.set(cp1251ToUtf8(r.innOfd));
    impl.WorkModeEx.set(r.workModeExt);
    impl.RegistrationReasonCodeEx.set(static_cast<std::int32_t>(r.extendedReasonCode));
}

void writeRegistrationHead(Impl& impl, const FoundFiscalDocFields& d) {
    impl.INN.set(answerText(d.inn));
    impl.KKTRegistrationNumber.set(answerText(d.rnm));
}

// The fields that follow the common head, by document type; false for a type without any.
bool writeDocumentFields(Impl& impl, const FoundFiscalDocFields& d) {
    // The type is read from the property and not from the answer, so FNFindDocument must set
    // DocumentType before calling this.
    switch (impl.DocumentType.get()) {
        case 1:
            writeRegistrationHead(impl, d);
            impl.TaxType.set(d.taxCode);
            impl.WorkMode.set(d.workMode);
            impl.WorkModeEx.set(d.workModeExt);
            impl.INNOFD.set(answerText(d.innOfd));
            return true;
        // Types 2 and 5 share one layout here, with the session number as the only extra field.
        case 2:
        case 5:
            impl.SessionNumber.set(d.sessionNumber);
            return true;
        case 3:
        case 4:
        case 31:
            impl.OperationType.set(d.operationType);
            impl.Summ1.set(static_cast<std::int64_t>(d.operationAmount));
            return true;
        case 6:
            writeRegistrationHead(impl, d);
            return true;
        case 11:
            writeRegistrationHead(impl, d);
            impl.TaxType.set(d.taxCode);
            impl.WorkMode.set(d.workMode);
            impl.RegistrationReasonCode.set(d.reasonCode);
            impl.WorkModeEx.set(d.workModeExt);
            impl.INNOFD.set(answerText(d.innOfd));
            impl.RegistrationReasonCodeEx.set(static_cast<std::int32_t>(d.extendedReasonCode));
            return true;
        case 21:
            impl.DocumentCount.set(static_cast<std::int32_t>(d.unconfirmedCount));
            // Goes to the second pair of properties because Time and Date already hold the found
            // document's own moment.
            writeDateTime(impl.Time2, impl.Date2, ymdhmToTime(d.firstUnconfirmedDateTime));
            return true;
        default:
            return false;
    }
}

}  // namespace

// DocumentNumber is both the input and an output. The common head is written before the type is
// examined, so for a type the switch does not know, say 99, the call fails as not supported
// although DocumentType, Time, Date, DocumentNumber and the fiscal sign already describe the found
// document.
void classic_interface::Impl::FNFindDocument() {
    NativeFiscalPrinter& native = device->getNative();
    const auto d = native.findFiscalDocOnNumber(DocumentNumber.get());
    checkResult(d);
    OFDTicketReceived.set(d.ticketReceived != 0);
    DocumentType.set(d.documentType);
    writeDateTime(Time, Date, ymdhmToTime(d.dateTime));
    DocumentNumber.set(d.fdNumber);
    writeFiscalSign(*this, d.fiscalMark);
    if (!writeDocumentFields(*this, d)) notSupported();
}

void classic_interface::Impl::FNGetDocumentAsString() {
    const auto root = device->readFsDocumentTlv(DocumentNumber.get());
    // Only the value 1 selects JSON; other values give plain text. ShowTagNumber affects the plain
    // text alone.
    StringForPrinting.set(tlvOutputFormat == kJsonOutput
                              ? tlv::tlvToJsonText(*root)
                              : tlv::tlvToString(*root, ShowTagNumber.get()));
}

void classic_interface::Impl::FNGetFiscalizationResult() {
    const auto r = device->getNative().getFsFiscalResults();
    checkResult(r);
    writeRegistrationResult(*this, r);
}

void classic_interface::Impl::FNGetFiscalizationResultByNumber() {
    NativeFiscalPrinter& native = device->getNative();
    // The registration is chosen by a one-byte number taken from the property, which is the only
    // difference from FNGetFiscalizationResult.
    const auto r = native.getFsFiscalResults2(asUint8(RegistrationNumber));
    checkResult(r);
    writeRegistrationResult(*this, r);
}

void classic_interface::Impl::FNGetOFDTicketByDocNumber() {
    NativeFiscalPrinter& native = device->getNative();
    const auto t = native.fsTicketRequest(DocumentNumber.get());
    checkResult(t);
    writeDateTime(Time, Date, ymdhmToTime(t.ticketDateTime));
    // Copies the sign byte for byte by iterator range, so a zero byte does not cut the string
    // short. The result is raw bytes, not readable digits.
    FiscalSignOFD.set(std::string(t.ofdFiscalSign.begin(), t.ofdFiscalSign.end()));
    DocumentNumber.set(t.fdNumber);
}

// First step of a block-wise read: it names the document and publishes its type and length, and
// FNReadFiscalDocumentTLV then fetches the data.
void classic_interface::Impl::FNRequestFiscalDocumentTLV() {
    NativeFiscalPrinter& native = device->getNative();
    const auto head = native.fsDocTLVRequest(DocumentNumber.get());
    checkResult(head);
    DocumentType.set(head.documentType);
    DataLength.set(head.documentLength);
    // Emptied so that a block left from an earlier read cannot be taken for the start of this
    // document.
    TLVData.set({});
}

// Takes no document number, so it depends on the request made before it. Each successful call
// replaces TLVData, so a client that wants the whole document must collect the blocks itself; a
// refused call leaves the last block in place.
void classic_interface::Impl::FNReadFiscalDocumentTLV() {
    const auto block = device->getNative().fsDocTLVRead();
    checkResult(block);
    TLVData.set(block.data);
}

void classic_interface::Impl::FNRequestRegistrationTLV() {
    NativeFiscalPrinter& native = device->getNative();
    // Converted ahead of the command, so a tag number that the conversion rejects stops the call
    // before anything is sent.
    const std::uint16_t tag = asUint16(TagNumber);
    const auto answer = native.fsGetRegTag(asUint8(RegistrationNumber), tag);
    checkResult(answer);
    TLVData.set(answer.data);
}

void classic_interface::Impl::FNBeginReadArchive() {
    // Cleared before the device is read: if the read throws, the list is empty and
    // FNReadArchiveItem refuses, instead of adding to an archive begun earlier.
    archiveDocuments.clear();
    archiveDocuments = device->readRegistrationDocument();
}

void classic_interface::Impl::FNReadArchiveItem() {
    // An empty list stands for "not begun". It is also the state after a successful save, so each
    // archive needs its own FNBeginReadArchive.
    if (archiveDocuments.empty()) {
        throw BadCommandResultException(result::kUnknownError, "Call FNBeginReadArchive first");
    }
    // Handles one document per call; the client sets DocumentNumber and repeats the call for each
    // document it wants in the archive.
    device->addDocToArchive(DocumentNumber.get(), archiveDocuments);
}

void classic_interface::Impl::FNSaveArchive() {
    ArchiveParams params;
    // An archive of marked goods keeps only what carries their product code.
    params.filterTag = MarkingOnly.get() ? tlv::tag::kProductCode : 0;
    params.includeCrc = true;
    const auto bytes = KorvelFiscalPrinter::createBinaryArchive(params, archiveDocuments);
    // The list stays for another try when the file cannot be written.
    writeArchiveFile(FileName.get(), bytes);
    // Reached only once the file has been written, since a throw from the write skips it. From
    // here the saved documents cannot be written again without being read anew.
    archiveDocuments.clear();
}

}  // namespace vestra
