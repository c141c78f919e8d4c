#pragma once

#include <cstdint>
#include <span>

namespace vestra::messages {

struct MessageEntry {
    std::int32_t key;
    const char* text;
};

// A constant table sorted by key, each key once. The rows are VESTRA_MESSAGE(key, "text") lines
// in the .def files of this folder, checked for order at compile time.
using MessageTable = std::span<const MessageEntry>;

// The text of `key`, or null when the table lacks it.
const char* findMessage(MessageTable table, std::int32_t key);

constexpr bool isStrictlySorted(MessageTable table) {
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (table[i - 1].key >= table[i].key) return false;
    }
    return true;
}

constexpr bool hasOnlyNonEmptyTexts(MessageTable table) {
    for (const auto& entry : table) {
        if (entry.text == nullptr || entry.text[0] == '\0') return false;
    }
    return true;
}

// The tables by name; each returns constant data that lives for the whole process.
MessageTable configMessagesEn();
MessageTable configMessagesRu();
MessageTable logicErrorsEn();
MessageTable logicErrorsRu();
MessageTable fsErrorsEn();
MessageTable driverErrorsEn();
MessageTable deviceErrorsRu();
MessageTable fsErrorsRu();
MessageTable driverErrorsRu();
MessageTable commandNamesEn();
MessageTable commandNamesRu();
MessageTable deviceModesEn();
MessageTable deviceModesRu();
MessageTable deviceAdvancedModesEn();
MessageTable deviceAdvancedModesRu();
MessageTable deviceCodesEn();
MessageTable deviceCodesRu();
MessageTable cashRegistersEn();
MessageTable cashRegistersRu();
MessageTable extendedCashRegistersEn();
MessageTable extendedCashRegistersRu();
MessageTable operationRegistersEn();
MessageTable operationRegistersRu();
MessageTable modelParametersEn();
MessageTable modelParametersRu();

}  // namespace vestra::messages
