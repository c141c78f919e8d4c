#pragma once

// Texts that the driver shows to people: result codes, command names, device modes, registers,
// model parameters and receipt logic errors, in English or Russian.
//
// Every lookup takes the language code explicitly (1 Russian, anything else English) and returns
// a pointer to a static UTF-8 text that is never null and never empty; a key that no table holds
// gives the lookup's default text. All functions may be called from any thread.

#include <cstdint>

namespace vestra {

inline constexpr int kLanguageEnglish = 0;
inline constexpr int kLanguageRussian = 1;

// The message language of the process, decided on the first call from VESTRA_LANG or else the
// user's locale, and the same for every later call.
int getLanguage();

const char* unknownErrorTextEn();  // "Unknown error"
const char* unknownErrorTextRu();  // "Неопознанная ошибка"

const char* errorText(std::int32_t code, int lang);
const char* logicErrorText(std::int32_t code, int lang);
const char* commandName(std::int32_t code, int lang);
const char* deviceModeName(std::uint8_t mode, int lang);
const char* deviceAdvancedModeName(std::uint8_t mode, int lang);
const char* deviceCodeName(std::int32_t code, int lang);
const char* cashRegisterName(std::int32_t number, int lang);
const char* extendedCashRegisterName(std::int32_t number, int lang);
const char* operationRegisterName(std::int32_t number, int lang);
const char* modelParameterName(std::int32_t number, int lang);

// The unformatted text of a configuration message, or null when the table lacks the key; the
// formatting front end is formatMessage in "messages/format_message.hpp".
const char* configMessageText(std::int32_t key, int lang);

}  // namespace vestra
