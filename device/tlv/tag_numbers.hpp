#pragma once

#include <cstdint>

// The tags of fiscal documents that the driver builds or looks for by number; the tag dictionary
// gives every tag's type, length and names.
namespace vestra::tlv::tag {

enum Number : std::uint16_t {
    kTicket = 107,  // the OFD's ticket as the archive file keeps it, around 1012, 1078, 1017
    kBuyerContact = 1008,
    kDateTime = 1012,
    kOfdInn = 1017,
    kQuantity = 1023,
    kDocumentNumber = 1040,
    kOfdSign = 1078,
    kUserAttribute = 1084,
    kUserAttributeName = 1085,
    kUserAttributeValue = 1086,
    kSenderEmail = 1117,
    kProductCode = 1162,
    kFractionalQuantity = 1291,
    kNumerator = 1293,
    kDenominator = 1294,
    kMeasureUnit = 2108,
};

}  // namespace vestra::tlv::tag
