/*
 * Turns a numeric result code into its Russian text by walking a small constant table, and falls
 * back to one default text.
 */
#include "dapi/result_codes.hpp"

namespace vestra::dapi {

namespace {

struct CodeText {
    std::int64_t code;
    const char* text;
};

constexpr const char* kDefaultText = "Неизвестная ошибка";

constexpr CodeText kTexts[] = {
    {0, "Ошибок нет"},
    {1, "Нет такого пути в API"},
    {2, "Некорректный ввод"},
    {3, "Некорректное состояние"},
    {4, "Некорректный индекс команды"},
    {5, "Буфер для выходных данных слишком мал"},
    {6, "Выходные данные этой команды уже передан"},
    {7, "Документ не завершен"},
    {8, "Команда завершилась с ошибкой"},
    {9, "Не реализовано"},
};

}  // namespace

const char* dapi_error_message(std::int64_t code) {
    for (const CodeText& row : kTexts) {
        if (row.code == code) return row.text;
    }
    // kException (4096) has no row, so it runs past all ten and ends here; the answer is never
    // null.
    return kDefaultText;
}

}  // namespace vestra::dapi
