/*
 * Builds the constant tables of cash, extended cash and operation registers, one array per
 * language, from rows included out of .def files. The arrays are checked during compilation and
 * then returned as spans over static storage, so callers share the same rows.
 */
#include "messages/message_table.hpp"

namespace vestra::messages {
namespace {

// Has to stand before the first .def include, because the rows are uses of this macro; it is
// undefined again after the last one.
#define VESTRA_MESSAGE(key, text) {key, text},

constexpr MessageEntry kCashRegistersEn[] = {
#include "messages/cash_registers_en.def"
};
// findMessage() depends on this order: with keys 1, 7, 5 a search for 5 would stop at 7 and return
// null although the row exists.
static_assert(isStrictlySorted(kCashRegistersEn) && hasOnlyNonEmptyTexts(kCashRegistersEn));

constexpr MessageEntry kCashRegistersRu[] = {
#include "messages/cash_registers_ru.def"
};
static_assert(isStrictlySorted(kCashRegistersRu) && hasOnlyNonEmptyTexts(kCashRegistersRu));

constexpr MessageEntry kExtendedCashRegistersEn[] = {
#include "messages/extended_cash_registers_en.def"
};
static_assert(isStrictlySorted(kExtendedCashRegistersEn) &&
              hasOnlyNonEmptyTexts(kExtendedCashRegistersEn));

constexpr MessageEntry kExtendedCashRegistersRu[] = {
#include "messages/extended_cash_registers_ru.def"
};
static_assert(isStrictlySorted(kExtendedCashRegistersRu) &&
              hasOnlyNonEmptyTexts(kExtendedCashRegistersRu));

constexpr MessageEntry kOperationRegistersEn[] = {
#include "messages/operation_registers_en.def"
};
static_assert(isStrictlySorted(kOperationRegistersEn) &&
              hasOnlyNonEmptyTexts(kOperationRegistersEn));

constexpr MessageEntry kOperationRegistersRu[] = {
#include "messages/operation_registers_ru.def"
};
static_assert(isStrictlySorted(kOperationRegistersRu) &&
              hasOnlyNonEmptyTexts(kOperationRegistersRu));

#undef VESTRA_MESSAGE

}  // namespace

// Wraps the array without copying it, so the call costs a pointer and a length.
MessageTable cashRegistersEn() { return kCashRegistersEn; }
MessageTable cashRegistersRu() { return kCashRegistersRu; }
MessageTable extendedCashRegistersEn() { return kExtendedCashRegistersEn; }
MessageTable extendedCashRegistersRu() { return kExtendedCashRegistersRu; }
MessageTable operationRegistersEn() { return kOperationRegistersEn; }
MessageTable operationRegistersRu() { return kOperationRegistersRu; }

}  // namespace vestra::messages
