/*
 * Builds the constant tables of command names, device modes, device codes and model parameters and
 * hands them out as spans. The rows come from .def files included between the braces of an array,
 * where VESTRA_MESSAGE turns each into an initialiser. A static_assert after each array checks it
 * during compilation, so a misplaced, repeated or empty row stops the build instead of spoiling a
 * lookup. The arrays have static storage, so a span stays valid after the call and no rows are
 * copied.
 */
#include "messages/message_table.hpp"

namespace vestra::messages {
namespace {

// The comma belongs to the row, so .def lines need no separator; an initialiser list accepts the
// one left after the last row.
#define VESTRA_MESSAGE(key, text) {key, text},

constexpr MessageEntry kCommandNames[] = {
#include "messages/command_names.def"
};
// Strict order also rules out duplicates: keys 3, 3 fail, since a key must be greater than the one
// before it.
static_assert(isStrictlySorted(kCommandNames) && hasOnlyNonEmptyTexts(kCommandNames));

constexpr MessageEntry kDeviceModesEn[] = {
#include "messages/device_modes_en.def"
};
static_assert(isStrictlySorted(kDeviceModesEn) && hasOnlyNonEmptyTexts(kDeviceModesEn));

constexpr MessageEntry kDeviceModesRu[] = {
#include "messages/device_modes_ru.def"
};
static_assert(isStrictlySorted(kDeviceModesRu) && hasOnlyNonEmptyTexts(kDeviceModesRu));

constexpr MessageEntry kDeviceAdvancedModesEn[] = {
#include "messages/device_advanced_modes_en.def"
};
static_assert(isStrictlySorted(kDeviceAdvancedModesEn) &&
              hasOnlyNonEmptyTexts(kDeviceAdvancedModesEn));

constexpr MessageEntry kDeviceAdvancedModesRu[] = {
#include "messages/device_advanced_modes_ru.def"
};
static_assert(isStrictlySorted(kDeviceAdvancedModesRu) &&
              hasOnlyNonEmptyTexts(kDeviceAdvancedModesRu));

constexpr MessageEntry kDeviceCodesEn[] = {
#include "messages/device_codes_en.def"
};
static_assert(isStrictlySorted(kDeviceCodesEn) && hasOnlyNonEmptyTexts(kDeviceCodesEn));

constexpr MessageEntry kDeviceCodesRu[] = {
#include "messages/device_codes_ru.def"
};
static_assert(isStrictlySorted(kDeviceCodesRu) && hasOnlyNonEmptyTexts(kDeviceCodesRu));

constexpr MessageEntry kModelParametersEn[] = {
#include "messages/model_parameters_en.def"
};
static_assert(isStrictlySorted(kModelParametersEn) && hasOnlyNonEmptyTexts(kModelParametersEn));

constexpr MessageEntry kModelParametersRu[] = {
#include "messages/model_parameters_ru.def"
};
static_assert(isStrictlySorted(kModelParametersRu) && hasOnlyNonEmptyTexts(kModelParametersRu));

#undef VESTRA_MESSAGE

}  // namespace

// The device names its commands in Russian only, so both languages share one table.
MessageTable commandNamesEn() { return kCommandNames; }
MessageTable commandNamesRu() { return kCommandNames; }
// The span takes its length from the array type, so adding a row to a .def file needs no change
// here.
MessageTable deviceModesEn() { return kDeviceModesEn; }
MessageTable deviceModesRu() { return kDeviceModesRu; }
MessageTable deviceAdvancedModesEn() { return kDeviceAdvancedModesEn; }
MessageTable deviceAdvancedModesRu() { return kDeviceAdvancedModesRu; }
MessageTable deviceCodesEn() { return kDeviceCodesEn; }
MessageTable deviceCodesRu() { return kDeviceCodesRu; }
MessageTable modelParametersEn() { return kModelParametersEn; }
MessageTable modelParametersRu() { return kModelParametersRu; }

}  // namespace vestra::messages
