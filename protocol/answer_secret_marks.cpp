/*
 * Follows incoming bytes through the parts of a frame and decides for each whether it must be
 * masked. isSecret() deals with start bytes and stuffing and passes the plain value to take(),
 * which gets the mark from markHere() and then moves the place on. The place depends on the bytes
 * before it, so bytes must be passed in stream order, once each.
 */
#include "protocol/answer_secret_marks.hpp"

namespace vestra {

namespace {

bool inSpans(const std::vector<SecretSpan>& spans, std::size_t offset) {
    for (const SecretSpan& span : spans) {
        // The first test keeps the subtraction from wrapping. Offset 4 with length 2 covers 4 and
        // 5.
        if (offset >= span.offset && offset - span.offset < span.length) return true;
    }
    return false;
}

}  // namespace

// Keeps the pointer and the reference, not copies, so the framing and the spans must outlive this
// object.
AnswerSecretMarks::AnswerSecretMarks(const AnswerFraming* framing,
                                     const std::vector<SecretSpan>& spans)
    : framing_(framing), spans_(spans), part_(Part::Hunt) {
    if (framing_ != nullptr && !framing_->start) open();
}

void AnswerSecretMarks::open() {
    part_ = Part::Length;
    length_ = 0;
    lengthBytes_ = 0;
    index_ = 0;
    frameSecret_ = false;
    escaped_ = false;
}

void AnswerSecretMarks::close() {
    if (framing_->start) {
        part_ = Part::Hunt;
    } else {
        open();
    }
}

bool AnswerSecretMarks::markHere() const {
    switch (part_) {
        case Part::Body:
            // With bodyLead 2, body index 5 is answer offset 3; the lead bytes stay readable.
            return index_ >= framing_->bodyLead && inSpans(spans_, index_ - framing_->bodyLead);
        case Part::Check:
            return frameSecret_;
        case Part::Hunt:
        case Part::Length:
            break;
    }
    return false;
}

bool AnswerSecretMarks::take(std::uint8_t value) {
    // Taken before the switch, which moves to the next place.
    const bool mark = markHere();
    switch (part_) {
        case Part::Hunt:
            break;
        case Part::Length:
            // Bytes 0x2C, 0x01 give 0x2C + 0x100 = 300.
            length_ |= static_cast<std::size_t>(value) << (8 * lengthBytes_);
            if (++lengthBytes_ == framing_->lengthSize) {
                part_ = Part::Body;
                // An empty body has no last byte to end it, so the frame goes straight to its
                // check bytes.
                if (length_ == 0) {
                    part_ = Part::Check;
                    if (framing_->checkSize == 0) close();
                }
            }
            break;
        case Part::Body:
            frameSecret_ = frameSecret_ || mark;
            if (++index_ == length_) {
                index_ = 0;
                part_ = Part::Check;
                if (framing_->checkSize == 0) close();
            }
            break;
        case Part::Check:
            if (++index_ == framing_->checkSize) close();
            break;
    }
    return mark;
}

bool AnswerSecretMarks::isSecret(std::uint8_t byte) {
    if (framing_ == nullptr) return true;
    const AnswerFraming& f = *framing_;
    if (f.start && byte == *f.start && (part_ == Part::Hunt || f.startAnywhere)) {
        // With startAnywhere this also drops an unfinished frame, which brings the place back in
        // step after lost bytes.
        open();
        return false;
    }
    if (part_ == Part::Hunt) return false;
    if (escaped_) {
        escaped_ = false;
        if (byte == f.escapedStart && f.start) return take(*f.start);
        if (byte == f.escapedEscape) return take(*f.escape);
        return take(byte);
    }
    if (f.escape && byte == *f.escape) {
        escaped_ = true;
        // The escape byte gets the mark of the byte it introduces and leaves the place alone, so a
        // stuffed pair counts as one body byte.
        return markHere();
    }
    return take(byte);
}

}  // namespace vestra
