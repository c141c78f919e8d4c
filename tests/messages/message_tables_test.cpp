/*
 * Checks the raw message tables beneath the lookups, each reached through a function that returns
 * a MessageTable. One shared list gives every table's row count and sample rows, and two tests
 * walk it to check size, order, texts and damage. The remaining tests reduce tables to sets of
 * keys and compare those with written-out ranges or with the table of the other language. Adding
 * or removing a row therefore usually means changing both a count and a key range here.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "messages/message_table.hpp"

namespace vestra::messages {
namespace {

// An expected row. The text is compared character for character, so trailing and double spaces in
// the samples matter and must not be tidied.
struct Row {
    std::int32_t key;
    const char* text;
};

struct TableCase {
    const char* name;
    // The table is held as a function and fetched inside the test, so building the list does not
    // touch any table.
    MessageTable (*table)();
    // The full count catches a lost or added row that the few samples would miss.
    std::size_t rows;
    std::vector<Row> samples;
};

// Row counts and a few rows of every table: first, last and some in between.
const std::vector<TableCase>& tableCases() {
    // The list is built on the first call and lives until the program ends, so the returned
    // reference stays valid and the tests share one copy.
    static const std::vector<TableCase> cases = {
        {"configMessagesEn",
         configMessagesEn,
         15,
         {{1, "can't convert `{}` to {}"},
          {7, "Not implemented"},
          {14, "{}.{:02d}"},
          {15, "Firmware bug workaround: {}"}}},
        {"configMessagesRu",
         configMessagesRu,
         15,
         {{1, "Невозможно преобразовать `{}` в {}"},
          {7, "Не реализовано "},
          {14, "{},{:02d}"},
          {15, "Обход проблемы в прошивке: {}"}}},
        {"logicErrorsEn",
         logicErrorsEn,
         12,
         {{1, "There is no adjustment that has been added to fiscal receipt before"},
          {9, "null context"},
          {12, "Incorrect value"}}},
        {"logicErrorsRu",
         logicErrorsRu,
         12,
         {{1, "Невозможно сделать сторно скидки: нет скидки"},
          {9, "Необходим контекст"},
          {12, "Некорректное значение"}}},
        {"fsErrorsEn",
         fsErrorsEn,
         42,
         {{1, "Unknown command or unknown parameters"},
          {33, "No connection with FN. Fatal error !!!"},
          {196, "Shift numbers mismatch "},
          {213, "Authentication error "}}},
        {"driverErrorsEn",
         driverErrorsEn,
         185,
         {{-50, "Operation timeout"},
          {-12, "Not supported"},
          {-1, "Inout error"},
          {0, "No errors"},
          {72, "Receipt sum overflow'"},
          {228, "Bill acceptor total not zero"}}},
        {"deviceErrorsRu",
         deviceErrorsRu,
         120,
         {{0, "Ошибок нет"},
          {1, "Неизвестная команда, неверный формат посылки или неизвестные параметры "},
          {80, "Идет печать результатов выполнения предыдущей команды"},
          {213, "Ошибка аутентификации"}}},
        {"fsErrorsRu",
         fsErrorsRu,
         9,
         {{10, "Некорректная команда"},
          {33, "Нет связи с ФН. Фатальная ошибка !!!"},
          {121, "Ошибка часов"}}},
        {"driverErrorsRu",
         driverErrorsRu,
         98,
         {{-50, "Тайм-аут операции"},
          {-2, "Транспортный уровень недоступепн"},
          {15, "Отсутствуют данные в команде"},
          {205,
           "Обратитесь в ЦТО,   тест целостности архива ЭКЛЗ не прошел, код ошибки ЭКЛЗ "
           "можно запросить командой 10H"}}},
        {"commandNamesEn",
         commandNamesEn,
         208,
         {{0x01, "Запрос дампа"},
          {0x99, "Сброс всех ТРК"},
          {0xFE03, "Загрузка символа шрифта"},
          {0xFF39, "Получить статус информационного  обмена"},
          {0xFF72, "Прочитать блок уведомления"}}},
        {"commandNamesRu",
         commandNamesRu,
         208,
         {{0x01, "Запрос дампа"},
          {0x11, "Запрос состояния"},
          {0xFF60, "Запрос параметра фискализации "},
          {0xFF72, "Прочитать блок уведомления"}}},
        {"deviceModesEn",
         deviceModesEn,
         30,
         {{0, "Unknown mode"}, {0x18, "Opened document: buy"}, {110, "Waiting slip removal"}}},
        {"deviceModesRu",
         deviceModesRu,
         30,
         {{0, "Неизвестный режим"},
          {0x4C, "Печать ПД закончена"},
          {110, "Ожидание извлечения ПД"}}},
        {"deviceAdvancedModesEn",
         deviceAdvancedModesEn,
         6,
         {{0, "Paper present"}, {1, "Passive parer absence"}, {5, "Operation printing stage"}}},
        {"deviceAdvancedModesRu",
         deviceAdvancedModesRu,
         6,
         {{0, "Бумага есть"},
          {3, "После активного отсутствия бумаги"},
          {5, "Фаза печати операции"}}},
        {"deviceCodesEn",
         deviceCodesEn,
         12,
         {{0, "Stationary FM check"}, {9, "uLinux image"}, {134, "Tillmark prg memory"}}},
        {"deviceCodesRu",
         deviceCodesRu,
         12,
         {{0, "Стационарная проверка ФП"},
          {4, "Энергонезависимая память"},
          {9, "Образ uLinux"},
          {134, "Память программ Тиллмарк"}}},
        {"cashRegistersEn",
         cashRegistersEn,
         256,
         {{0, "Sales accumulation in 1 department in receipt"},
          {64, "Discounts accumulation from sales in receipt"},
          {103, "Tax D turnover of buy refunds in receipt in receipt"},
          {120, "Cash total in ECR at receipt closing moment"},
          {185, "Discounts accumulation on sales in day"},
          {195, "Cash payment accumulation of sale refunds day"},
          {240, "Tax D accumulations of buy refunds in day"},
          {255, "No description"}}},
        {"cashRegistersRu",
         cashRegistersRu,
         256,
         {{0, "Накопление продаж в 1 отдел в чеке"},
          {70, "Накопление надбавок на возврата продаж в чеке"},
          {81, "Накопление оплат покупок видом оплаты 3 в чеке"},
          {240, "Накопления по налогу Г с возврата покупок в смене"},
          {255, "Описание недоступно"}}},
        {"extendedCashRegistersEn",
         extendedCashRegistersEn,
         130,
         {{4096, "Sales accumulation with payment type 5 in receipt"},
          {4143, "Daily buys refund accumulation with payment type 16"},
          {4147, "Daily buys refund accumulation with payment type 5"},
          {4205, "Tax 10/110 accumulations of buys in receipt"},
          {4225, "Correction sale receipts summ"}}},
        {"extendedCashRegistersRu",
         extendedCashRegistersRu,
         130,
         {{4096, "Накопление оплат продаж видом оплаты 5 в чеке"},
          {4143, "Накопление оплат возврата покупок видом оплаты 16 в чеке"},
          {4210, "Оборот по налогу 18/118 с возврата продаж в смене"},
          {4225, "Сумма чеков коррекции расхода"}}},
        {"operationRegistersEn",
         operationRegistersEn,
         193,
         {{0, "Receipt sale count in department 1"},
          {56, "Daily sale count in department 15"},
          {60, "Receipt sale count in department 16"},
          {135, "Daily buy return count in department 16"},
          {172, "EJ dates reprot count"},
          {199, "Cut count (High word)"}}},
        {"operationRegistersRu",
         operationRegistersRu,
         197,
         {{0, "Количество продаж в 1 отдел в чеке"},
          {69, "Количество надбавок на покупок в чеке"},
          {139, "Количество скидок с возврата покупок в смене"},
          {141, "Количество надбавок на покупки в смене"},
          {170, "Количество отчетов по  номеру КПК  из ЭКЛЗ"},
          {203, "Количество чеков коррекции расхода за смену"}}},
        {"modelParametersEn",
         modelParametersEn,
         71,
         {{0, "Journal tape weight sensor"},
          {29, "String break by '\\n' support  in commands 12H,17H,2FH"},
          {33,
           "\"SENIOR CASHIER\" permission (28) for X report, operational registers, by "
           "departments, by taxes, by cashiers, by the hour, by goods"},
          {50, "Reserved"},
          {83, "FFD version field number"}}},
        {"modelParametersRu",
         modelParametersRu,
         71,
         {{0, "Весовой датчик контрольной ленты"},
          {34,
           "Поддержка \"Бит 3 - слип чек\" в командах печати строк 12H,17H,2FH, графики "
           "C1H,C3H; Поддержка поля \"результат последней печати\" в кратком запросе ФР 10H"},
          {73, "Номер таблицы \"BLUETOOTH БЕСПРОВОДНОЙ МОДУЛЬ\""},
          {83, "Номер поля версии ФФД"}}},
    };
    return cases;
}

// Size, order and samples are checked together because each covers a gap in the others. The count
// says nothing about which rows are present, the order says nothing about the texts, and the
// samples reach only a few rows.
TEST(MessageTables, RowCountsAndSampleRows) {
    for (const auto& c : tableCases()) {
        // The loop runs over many tables with the same checks, so the trace adds the table's name
        // to a failure.
        SCOPED_TRACE(c.name);
        MessageTable table = c.table();
        EXPECT_EQ(table.size(), c.rows);
        // Strict order also rules out a key that appears twice, which would leave one of its two
        // texts unreachable or the choice between them unclear.
        EXPECT_TRUE(isStrictlySorted(table));
        for (const auto& row : c.samples) {
            // Samples are fetched by key through findMessage and not by position, so this
            // exercises the search as well as the data.
            const char* text = findMessage(table, row.key);
            // A missing key ends the whole test here, before the null pointer is compared as text;
            // the tables after it are then not checked in that run.
            ASSERT_NE(text, nullptr) << "key " << row.key;
            EXPECT_STREQ(text, row.text) << "key " << row.key;
        }
    }
}

TEST(MessageTables, NoTextHoldsReplacementCharactersOrIsBlank) {
    // Damaged texts in the source material came as runs of question marks; none may remain.
    for (const auto& c : tableCases()) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : c.table()) {
            std::string text = entry.text;
            // Two question marks in a row count as damage, while a single one is allowed as normal
            // punctuation.
            EXPECT_EQ(text.find("??"), std::string::npos) << entry.key << ": " << text;
            // find_first_not_of gives npos both for an empty text and for one made only of spaces,
            // so one check covers the two cases.
            EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << entry.key;
        }
    }
}

// Gives the union of the keys of several tables. A key held by two tables appears once in the set,
// so an overlap is not visible in the result; only the row counts can show it.
std::set<std::int32_t> keysOf(std::initializer_list<MessageTable> tables) {
    std::set<std::int32_t> keys;
    for (MessageTable table : tables) {
        for (const auto& entry : table) keys.insert(entry.key);
    }
    return keys;
}

// Builds the expected keys from ranges that include both ends: {20, 26} adds seven keys and {172,
// 172} adds one. Overlapping ranges merge, and a range whose first key is above its last adds
// nothing.
std::set<std::int32_t> rangesOf(std::initializer_list<std::pair<int, int>> ranges) {
    std::set<std::int32_t> keys;
    for (auto [first, last] : ranges) {
        for (int k = first; k <= last; ++k) keys.insert(k);
    }
    return keys;
}

// The result codes are split differently in each language, two tables in English and three in
// Russian, so single tables cannot be compared and the unions are. A code added in one language
// only makes one of the comparisons fail.
TEST(MessageTables, BothLanguagesCoverTheSameResultCodes) {
    const auto expected = rangesOf({{-50, -50},
                                    {-35, -34},
                                    {-18, 18},
                                    {20, 26},
                                    {32, 150},
                                    {155, 158},
                                    {160, 170},
                                    {172, 172},
                                    {174, 213},
                                    {224, 228}});
    // This guards the list above against a slip: its ranges hold 1 + 2 + 37 + 7 + 119 + 4 + 11 + 1
    // + 40 + 5 = 227 keys.
    EXPECT_EQ(expected.size(), 227u);
    // The row counts given earlier are 42 and 185, which also make 227, so the two English tables
    // share no key and the order in which they are searched cannot change a text.
    EXPECT_EQ(keysOf({fsErrorsEn(), driverErrorsEn()}), expected);
    // The same holds for the three Russian tables, with 120 + 9 + 98 = 227 rows.
    EXPECT_EQ(keysOf({deviceErrorsRu(), fsErrorsRu(), driverErrorsRu()}), expected);
}

// These tables have gaps or limits that the lookups' defaults depend on, so the exact keys are
// fixed and not only their number. Model parameters, for example, have 51 rows up to 50 and 20
// rows from 64 to 83, 71 in all, with nothing between.
TEST(MessageTables, KeySetsOfRegisterAndParameterTables) {
    struct KeyCase {
        const char* name;
        MessageTable (*table)();
        std::set<std::int32_t> keys;
    };
    // The operation registers are listed apart because the languages differ: both skip 189 to 195,
    // but English stops at 199 and Russian goes on to 203. That is why the pair is absent from the
    // test of equal key sets below.
    const KeyCase cases[] = {
        {"cashRegistersEn", cashRegistersEn, rangesOf({{0, 255}})},
        {"cashRegistersRu", cashRegistersRu, rangesOf({{0, 255}})},
        {"extendedCashRegistersEn", extendedCashRegistersEn, rangesOf({{4096, 4225}})},
        {"extendedCashRegistersRu", extendedCashRegistersRu, rangesOf({{4096, 4225}})},
        {"operationRegistersEn", operationRegistersEn, rangesOf({{0, 188}, {196, 199}})},
        {"operationRegistersRu", operationRegistersRu, rangesOf({{0, 188}, {196, 203}})},
        {"modelParametersEn", modelParametersEn, rangesOf({{0, 50}, {64, 83}})},
        {"modelParametersRu", modelParametersRu, rangesOf({{0, 50}, {64, 83}})},
        {"deviceCodesRu", deviceCodesRu, rangesOf({{0, 10}, {134, 134}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keysOf({c.table()}), c.keys);
    }
}

// In these pairs each language has a single table, so the keys can be compared directly. Only keys
// are compared; texts may be the same in both languages, as the command names show.
TEST(MessageTables, PairedTablesHoldTheSameKeys) {
    const std::pair<MessageTable (*)(), MessageTable (*)()> pairs[] = {
        {configMessagesEn, configMessagesRu}, {logicErrorsEn, logicErrorsRu},
        {deviceModesEn, deviceModesRu},       {deviceAdvancedModesEn, deviceAdvancedModesRu},
        {deviceCodesEn, deviceCodesRu},       {commandNamesEn, commandNamesRu},
    };
    for (auto [en, ru] : pairs) EXPECT_EQ(keysOf({en()}), keysOf({ru()}));
}

// An unknown key must come back as null and not as a neighbouring row, because null is how a
// caller learns that the table has no text.
TEST(MessageTables, FindMessageOnEmptyAndBoundaryKeys) {
    // The empty table has no first or last row to look at, so a search that reads one before
    // checking the size would fail here.
    EXPECT_EQ(findMessage({}, 0), nullptr);
    MessageTable table = deviceModesEn();
    // The device modes run from 0 to 110, so -1 and 111 lie just outside on either side.
    EXPECT_EQ(findMessage(table, -1), nullptr);
    EXPECT_EQ(findMessage(table, 111), nullptr);
    // The first and last rows are where a search that narrows its range one step too far would
    // miss a key.
    EXPECT_STREQ(findMessage(table, table.front().key), table.front().text);
    EXPECT_STREQ(findMessage(table, table.back().key), table.back().text);
}

}  // namespace
}  // namespace vestra::messages
