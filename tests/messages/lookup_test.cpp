/*
 * Checks the public lookups that turn a numeric key and a language into a text. A table of cases
 * pins exact texts and the default each lookup gives for a key it does not know. The other tests
 * check properties across lookups: no null or empty result over wide key ranges, separate tables
 * for the two register lookups, and equal results from several threads. All lookups are called
 * through one function pointer type, so two small adapters bring the byte-keyed ones to that
 * shape.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "messages/message_catalogue.hpp"

namespace vestra {
namespace {

constexpr int kEn = kLanguageEnglish;
constexpr int kRu = kLanguageRussian;

using Lookup = const char* (*)(std::int32_t, int);

// The cast keeps the low eight bits, so a wide key wraps instead of being refused: 4000 is looked
// up as 160, and -1 as 255. Cases that need a definite mode must therefore use keys from 0 to 255.
const char* modeLookup(std::int32_t key, int lang) {
    return deviceModeName(static_cast<std::uint8_t>(key), lang);
}
const char* advancedModeLookup(std::int32_t key, int lang) {
    return deviceAdvancedModeName(static_cast<std::uint8_t>(key), lang);
}

// One call and its result. The name in `what` is only for the failure message, as a function
// pointer would print as an address.
struct LookupCase {
    const char* what;
    Lookup lookup;
    std::int32_t key;
    int lang;
    const char* expected;
};

// Keys are chosen at the edges of each table, where a wrong default or a shifted range shows
// first. Cash registers have rows for 0 to 255, so 253 returns the row text "No description",
// while 256 falls out of the table and returns "Unknown error". Language 7 gives the English text,
// so an unknown language number is not an error.
TEST(MessageLookup, TextsAndDefaults) {
    // A text that looks like a default may still be a row: mode 0 has its own "Unknown mode",
    // while mode 16 has no row and gives "Unknown device mode". Operation register 200 has a row
    // only in Russian, so the English call gives "Not used".
    const LookupCase cases[] = {
        // Result codes: the chain of each language and its default.
        {"errorText", errorText, 80, kEn, "Previous command is printing now"},
        {"errorText", errorText, 80, kRu, "Идет печать результатов выполнения предыдущей команды"},
        {"errorText", errorText, 999, kEn, "Unknown error"},
        {"errorText", errorText, 999, kRu, "Неопознанная ошибка"},
        {"errorText", errorText, 80, 7, "Previous command is printing now"},
        {"errorText", errorText, 1, kEn, "Unknown command or unknown parameters"},
        {"errorText", errorText, 0, kEn, "No errors"},
        {"errorText", errorText, 19, kEn, "Unknown error"},
        {"errorText", errorText, 119, kEn, "Printer error: sensors failure"},
        {"errorText", errorText, -12, kEn, "Not supported"},
        {"errorText", errorText, -50, kEn, "Operation timeout"},
        {"errorText", errorText, -51, kEn, "Unknown error"},
        {"errorText", errorText, 10, kRu, "Некорректная команда"},
        {"errorText", errorText, 121, kRu, "Ошибка часов"},
        {"errorText", errorText, -12, kRu, "Не поддерживается в данной версии драйвера"},
        {"errorText", errorText, 214, kRu, "Неопознанная ошибка"},
        {"errorText", errorText, 196, kEn, "Shift numbers mismatch "},
        {"errorText", errorText, 213, kEn, "Authentication error "},
        {"errorText", errorText, 213, kRu, "Ошибка аутентификации"},
        {"errorText", errorText, 126, kEn, "Invalid command length"},
        {"errorText", errorText, 126, kRu, "Неверное значение в поле длины"},
        {"errorText", errorText, -9, kRu, "Параметр вне диапазона"},
        // Receipt logic errors.
        {"logicErrorText", logicErrorText, 11, kEn, "Unknown tag"},
        {"logicErrorText", logicErrorText, 11, kRu, "Неизвестный тэг"},
        {"logicErrorText", logicErrorText, 0, kEn, "Unknown error"},
        {"logicErrorText", logicErrorText, 13, kRu, "Неопознанная ошибка"},
        // Command names are Russian in both languages; only the default differs.
        {"commandName", commandName, 0x11, kEn, "Запрос состояния"},
        {"commandName", commandName, 0x11, kRu, "Запрос состояния"},
        {"commandName", commandName, 0x99, kEn, "Сброс всех ТРК"},
        {"commandName", commandName, 0xFE03, kRu, "Загрузка символа шрифта"},
        {"commandName", commandName, 0xFF4B, kEn, "Скидка, надбавка на чек для Ольвенги"},
        {"commandName", commandName, 0x04, kEn, "Unknown command"},
        {"commandName", commandName, 0xFF44, kRu, "Неизвестная команда"},
        // Device modes: the whole mode byte is the key.
        {"deviceModeName", modeLookup, 0x18, kEn, "Opened document: buy"},
        {"deviceModeName", modeLookup, 0x28, kEn, "Opened document: sale return"},
        {"deviceModeName", modeLookup, 0x28, kRu, "Открытый документ: возврат продажи"},
        {"deviceModeName", modeLookup, 0x4C, kEn, "Slip printed"},
        {"deviceModeName", modeLookup, 0, kEn, "Unknown mode"},
        {"deviceModeName", modeLookup, 16, kEn, "Unknown device mode"},
        {"deviceModeName", modeLookup, 0x1F, kRu, "Неизвестный режим"},
        {"deviceAdvancedModeName", advancedModeLookup, 3, kRu, "После активного отсутствия бумаги"},
        {"deviceAdvancedModeName", advancedModeLookup, 1, kEn, "Passive parer absence"},
        {"deviceAdvancedModeName", advancedModeLookup, 6, kEn, "Unknown device advanced mode"},
        {"deviceAdvancedModeName", advancedModeLookup, 255, kRu, "Неизвестный подрежим устройства"},
        {"deviceCodeName", deviceCodeName, 134, kEn, "Tillmark prg memory"},
        {"deviceCodeName", deviceCodeName, 3, kRu, "Часы"},
        {"deviceCodeName", deviceCodeName, 11, kEn, "Unknown device code"},
        {"deviceCodeName", deviceCodeName, -1, kRu, "Неизвестный код устройства"},
        // Registers.
        {"cashRegisterName", cashRegisterName, 5, kEn,
         "Buys accumulation in 2 department in receipt"},
        {"cashRegisterName", cashRegisterName, 121, kEn,
         "Sales accumulation in 1 department in day"},
        {"cashRegisterName", cashRegisterName, 169, kEn,
         "Sales accumulation in 13 department in receipt"},
        {"cashRegisterName", cashRegisterName, 253, kEn, "No description"},
        {"cashRegisterName", cashRegisterName, 256, kEn, "Unknown error"},
        {"cashRegisterName", cashRegisterName, -1, kRu, "Неопознанная ошибка"},
        {"extendedCashRegisterName", extendedCashRegisterName, 4192, kEn,
         "Tax 18/118 turnover of sales in receipt"},
        {"extendedCashRegisterName", extendedCashRegisterName, 4226, kEn,
         "Unknown cash register number"},
        {"extendedCashRegisterName", extendedCashRegisterName, 4095, kRu,
         "Неизвестный денежный регистр"},
        {"operationRegisterName", operationRegisterName, 5, kEn,
         "Receipt buy count in department 2"},
        {"operationRegisterName", operationRegisterName, 200, kRu,
         "Общее количество чеков коррекции прихода"},
        {"operationRegisterName", operationRegisterName, 200, kEn, "Not used"},
        {"operationRegisterName", operationRegisterName, 190, kEn, "Not used"},
        {"operationRegisterName", operationRegisterName, 190, kRu, "Не используется"},
        // Model parameters: the default depends on which side of 64 the key lies.
        {"modelParameterName", modelParameterName, 50, kEn, "Reserved"},
        {"modelParameterName", modelParameterName, 51, kEn, "Reserved"},
        {"modelParameterName", modelParameterName, 55, kRu, "Зарезервировано"},
        {"modelParameterName", modelParameterName, -1, kEn, "Reserved"},
        {"modelParameterName", modelParameterName, 63, kEn, "Reserved"},
        {"modelParameterName", modelParameterName, 64, kEn, "Font1 print width"},
        {"modelParameterName", modelParameterName, 84, kEn, "Unknown property"},
        {"modelParameterName", modelParameterName, 100, kRu, "Неизвестное свойство"},
    };
    for (const auto& c : cases) {
        // EXPECT_STREQ compares the characters, since equal texts need not share one address.
        EXPECT_STREQ(c.lookup(c.key, c.lang), c.expected)
            << c.what << "(" << c.key << ", " << c.lang << ")";
    }
}

// Codes 128 to 131 share one English text but have four Russian ones. Merging the codes because
// they look alike in English would lose the Russian detail.
TEST(MessageLookup, RussianLinkFailuresAreDistinctWhereEnglishIsOne) {
    std::vector<std::string> russian;
    for (int code = 128; code <= 131; ++code) {
        EXPECT_STREQ(errorText(code, kEn), "FM connection error");
        // The texts are copied into strings so that the comparison below looks at contents and not
        // at pointers.
        russian.emplace_back(errorText(code, kRu));
    }
    for (std::size_t i = 0; i < russian.size(); ++i) {
        // Starting at i + 1 compares each pair once, six pairs for the four texts, and never a
        // text with itself.
        for (std::size_t j = i + 1; j < russian.size(); ++j) EXPECT_NE(russian[i], russian[j]);
    }
}

TEST(MessageLookup, RegisterLookupsKeepTheirOwnTablesWhateverTheOrder) {
    // Each lookup owns its tables, so the first caller must not decide what the other one reads.
    for (int round = 0; round < 2; ++round) {
        // Key 5 exists in both register tables with different texts, so reading the wrong table
        // cannot go unnoticed. The rounds differ only in which lookup goes first.
        if (round == 0) {
            EXPECT_STREQ(cashRegisterName(5, kEn), "Buys accumulation in 2 department in receipt");
            EXPECT_STREQ(operationRegisterName(5, kEn), "Receipt buy count in department 2");
        } else {
            EXPECT_STREQ(operationRegisterName(5, kEn), "Receipt buy count in department 2");
            EXPECT_STREQ(cashRegisterName(5, kEn), "Buys accumulation in 2 department in receipt");
        }
    }
}

// Callers can print a result without checking it, whatever the key or language, and this test
// holds the lookups to that. The ranges take in negative codes, the extended registers around
// 4096, the two-byte command codes and both ends of the 32-bit range. They add up to 2020 keys,
// each tried with four language numbers on ten lookups.
TEST(MessageLookup, NeverNullNeverEmptyOverWideKeyRanges) {
    const Lookup lookups[] = {errorText,         logicErrorText,           commandName,
                              modeLookup,        advancedModeLookup,       deviceCodeName,
                              cashRegisterName,  extendedCashRegisterName, operationRegisterName,
                              modelParameterName};
    const std::pair<int, int> ranges[] = {{-600, 600},
                                          {4000, 4300},
                                          {0xFE00, 0xFFFF},
                                          {INT32_MIN, INT32_MIN + 2},
                                          {INT32_MAX - 2, INT32_MAX}};
    for (Lookup lookup : lookups) {
        for (int lang : {kEn, kRu, -1, 2}) {
            for (auto [first, last] : ranges) {
                // The counter is 64 bits wide because the last range ends at INT32_MAX. A 32-bit
                // counter would overflow on the final increment, and the loop condition could
                // never become false.
                for (std::int64_t key = first; key <= last; ++key) {
                    const char* text = lookup(static_cast<std::int32_t>(key), lang);
                    // The null check must come first and must stop the test, because strlen on a
                    // null pointer is undefined.
                    ASSERT_NE(text, nullptr) << key;
                    ASSERT_NE(std::strlen(text), 0u) << key;
                }
            }
        }
    }
}

TEST(MessageLookup, UnknownErrorConstants) {
    EXPECT_STREQ(unknownErrorTextEn(), "Unknown error");
    EXPECT_STREQ(unknownErrorTextRu(), "Неопознанная ошибка");
    // Code -8 lies within the known result codes, yet its text equals the default. A caller
    // therefore cannot tell from the text alone whether a code is known.
    EXPECT_STREQ(errorText(-8, kEn), unknownErrorTextEn());
}

// Eight threads ask three lookups at once, so tables or language chains set up on demand would be
// reached from several threads together. The vector has its full size before the first thread
// starts, which lets each thread fill its own element without a lock.
TEST(MessageLookup, ConcurrentFirstUseGivesTheSameTexts) {
    std::vector<std::thread> threads;
    std::vector<std::string> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] {
            // The first text is made a std::string because two plain character pointers cannot be
            // joined with +. Register 203 has a row only in the Russian table.
            seen[i] = std::string(errorText(80, kRu)) + "|" + operationRegisterName(203, kRu) +
                      "|" + commandName(0xFF72, kEn);
        });
    }
    // The results may be read only after every thread has been joined.
    for (auto& t : threads) t.join();
    for (const auto& s : seen) EXPECT_EQ(s, seen.front());
}

}  // namespace
}  // namespace vestra
