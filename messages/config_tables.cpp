/*
 * Builds the configuration message and logic error tables, each in English and Russian, from .def
 * files at compile time, and exposes them through one accessor per table.
 */
#include "messages/message_table.hpp"

namespace vestra::messages {
namespace {

// Turns each entry of the included files into an initializer; the trailing comma separates it from
// the next.
#define VESTRA_MESSAGE(key, text) {key, text},

constexpr MessageEntry kConfigMessagesEn[] = {
#include "messages/config_messages_en.def"
};
// A table out of key order or with an empty text stops the build, so new entries must go in at
// their sorted place.
static_assert(isStrictlySorted(kConfigMessagesEn) && hasOnlyNonEmptyTexts(kConfigMessagesEn));

constexpr MessageEntry kConfigMessagesRu[] = {
#include "messages/config_messages_ru.def"
};
static_assert(isStrictlySorted(kConfigMessagesRu) && hasOnlyNonEmptyTexts(kConfigMessagesRu));

constexpr MessageEntry kLogicErrorsEn[] = {
#include "messages/logic_errors_en.def"
};
static_assert(isStrictlySorted(kLogicErrorsEn) && hasOnlyNonEmptyTexts(kLogicErrorsEn));

constexpr MessageEntry kLogicErrorsRu[] = {
#include "messages/logic_errors_ru.def"
};
static_assert(isStrictlySorted(kLogicErrorsRu) && hasOnlyNonEmptyTexts(kLogicErrorsRu));

#undef VESTRA_MESSAGE

}  // namespace

MessageTable configMessagesEn() { return kConfigMessagesEn; }
MessageTable configMessagesRu() { return kConfigMessagesRu; }
MessageTable logicErrorsEn() { return kLogicErrorsEn; }
MessageTable logicErrorsRu() { return kLogicErrorsRu; }

}  // namespace vestra::messages
