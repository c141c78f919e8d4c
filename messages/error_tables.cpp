/*
 * Builds the result code tables at compile time from .def files: file system and driver errors in
 * both languages, device errors in Russian. The accessors hand them to the catalogue, which
 * decides the order in which they are searched.
 */
#include "messages/message_table.hpp"

namespace vestra::messages {
namespace {

#define VESTRA_MESSAGE(key, text) {key, text},

constexpr MessageEntry kFsErrorsEn[] = {
#include "messages/fs_errors_en.def"
};
// Checks order within this table only; the same code may also stand in another table, where the
// search order decides.
static_assert(isStrictlySorted(kFsErrorsEn) && hasOnlyNonEmptyTexts(kFsErrorsEn));

constexpr MessageEntry kDriverErrorsEn[] = {
#include "messages/driver_errors_en.def"
};
static_assert(isStrictlySorted(kDriverErrorsEn) && hasOnlyNonEmptyTexts(kDriverErrorsEn));

// Has no English counterpart in the catalogue's search: errorText consults this table only for
// Russian.
constexpr MessageEntry kDeviceErrorsRu[] = {
#include "messages/device_errors_ru.def"
};
static_assert(isStrictlySorted(kDeviceErrorsRu) && hasOnlyNonEmptyTexts(kDeviceErrorsRu));

constexpr MessageEntry kFsErrorsRu[] = {
#include "messages/fs_errors_ru.def"
};
static_assert(isStrictlySorted(kFsErrorsRu) && hasOnlyNonEmptyTexts(kFsErrorsRu));

constexpr MessageEntry kDriverErrorsRu[] = {
#include "messages/driver_errors_ru.def"
};
static_assert(isStrictlySorted(kDriverErrorsRu) && hasOnlyNonEmptyTexts(kDriverErrorsRu));

#undef VESTRA_MESSAGE

}  // namespace

MessageTable fsErrorsEn() { return kFsErrorsEn; }
MessageTable driverErrorsEn() { return kDriverErrorsEn; }
MessageTable deviceErrorsRu() { return kDeviceErrorsRu; }
MessageTable fsErrorsRu() { return kFsErrorsRu; }
MessageTable driverErrorsRu() { return kDriverErrorsRu; }

}  // namespace vestra::messages
