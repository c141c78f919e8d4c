/*
 * Finds the text for a numeric key by choosing tables by language and searching them with
 * findMessage. Most functions search one table through lookup and supply their own default pair;
 * errorText instead walks a chain of tables. configMessageText alone passes a missing key on as
 * null. The language comes in with each call, so nothing here depends on the process-wide choice.
 */
#include "messages/message_catalogue.hpp"

#include <initializer_list>

#include "messages/message_table.hpp"

namespace vestra {
namespace {

using messages::findMessage;
using messages::MessageTable;

bool isRussian(int lang) { return lang == kLanguageRussian; }

// Searches only the table of the chosen language. A key missing there gives that language's
// default, even if the other language has a text for it.
const char* lookup(MessageTable en, MessageTable ru, std::int32_t key, int lang,
                   const char* defaultEn, const char* defaultRu) {
    const bool russian = isRussian(lang);
    if (const char* text = findMessage(russian ? ru : en, key)) return text;
    return russian ? defaultRu : defaultEn;
}

}  // namespace

const char* unknownErrorTextEn() { return "Unknown error"; }
const char* unknownErrorTextRu() { return "Неопознанная ошибка"; }

const char* errorText(std::int32_t code, int lang) {
    // The first table of the chain that holds a code decides its text.
    if (isRussian(lang)) {
        // Order matters: a code present in both the device and the driver table gets the device
        // text. Moving a table changes the texts of shared codes.
        for (MessageTable table :
             {messages::deviceErrorsRu(), messages::fsErrorsRu(), messages::driverErrorsRu()}) {
            if (const char* text = findMessage(table, code)) return text;
        }
        return unknownErrorTextRu();
    }
    // The English chain has no device table, so a code found only among the Russian device errors
    // gives "Unknown error" here.
    for (MessageTable table : {messages::fsErrorsEn(), messages::driverErrorsEn()}) {
        if (const char* text = findMessage(table, code)) return text;
    }
    return unknownErrorTextEn();
}

// Logic errors have a table of their own; the same number given to errorText is looked up in other
// tables and may mean something else.
const char* logicErrorText(std::int32_t code, int lang) {
    return lookup(messages::logicErrorsEn(), messages::logicErrorsRu(), code, lang,
                  unknownErrorTextEn(), unknownErrorTextRu());
}

const char* commandName(std::int32_t code, int lang) {
    return lookup(messages::commandNamesEn(), messages::commandNamesRu(), code, lang,
                  "Unknown command", "Неизвестная команда");
}

// The mode widens from 8 bits to the 32-bit key, so only table keys 0 to 255 can be reached.
const char* deviceModeName(std::uint8_t mode, int lang) {
    return lookup(messages::deviceModesEn(), messages::deviceModesRu(), mode, lang,
                  "Unknown device mode", "Неизвестный режим");
}

const char* deviceAdvancedModeName(std::uint8_t mode, int lang) {
    return lookup(messages::deviceAdvancedModesEn(), messages::deviceAdvancedModesRu(), mode, lang,
                  "Unknown device advanced mode", "Неизвестный подрежим устройства");
}

const char* deviceCodeName(std::int32_t code, int lang) {
    return lookup(messages::deviceCodesEn(), messages::deviceCodesRu(), code, lang,
                  "Unknown device code", "Неизвестный код устройства");
}

// Shares its default with the error lookups, whereas extendedCashRegisterName has a wording of its
// own for a missing number.
const char* cashRegisterName(std::int32_t number, int lang) {
    return lookup(messages::cashRegistersEn(), messages::cashRegistersRu(), number, lang,
                  unknownErrorTextEn(), unknownErrorTextRu());
}

const char* extendedCashRegisterName(std::int32_t number, int lang) {
    return lookup(messages::extendedCashRegistersEn(), messages::extendedCashRegistersRu(), number,
                  lang, "Unknown cash register number", "Неизвестный денежный регистр");
}

// A number without an entry reads as an unused register, not as an error.
const char* operationRegisterName(std::int32_t number, int lang) {
    return lookup(messages::operationRegistersEn(), messages::operationRegistersRu(), number, lang,
                  "Not used", "Не используется");
}

const char* modelParameterName(std::int32_t number, int lang) {
    // Numbers below 64 are capability bits, the rest numeric fields of the answer.
    if (number < 64) {
        // Both branches search the same tables and differ only in the default: if neither is
        // listed, 63 gives "Reserved" and 64 gives "Unknown property". Negative numbers also come
        // here.
        return lookup(messages::modelParametersEn(), messages::modelParametersRu(), number, lang,
                      "Reserved", "Зарезервировано");
    }
    return lookup(messages::modelParametersEn(), messages::modelParametersRu(), number, lang,
                  "Unknown property", "Неизвестное свойство");
}

// Null lets formatMessage tell a missing key from a real text and return the unknown error text
// without formatting it.
const char* configMessageText(std::int32_t key, int lang) {
    return findMessage(
        isRussian(lang) ? messages::configMessagesRu() : messages::configMessagesEn(), key);
}

}  // namespace vestra
