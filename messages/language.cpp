/*
 * Picks the message language from the environment value, then from the locale name. The deciding
 * functions work on values passed to them; getLanguage supplies the real environment and locale
 * and keeps the first answer for the life of the process.
 */
#include "messages/language.hpp"

#include <cstdlib>
#include <exception>
#include <locale>

#include "messages/message_catalogue.hpp"

namespace vestra::messages {

std::optional<int> languageFromEnvValue(const char* value) {
    if (value == nullptr) return std::nullopt;
    std::string_view text(value);
    // Matches anywhere in the value and in lower case only. "en,ru" gives Russian because this
    // test comes first; "RU" matches neither and leaves the choice to the locale.
    if (text.find("ru") != std::string_view::npos) return kLanguageRussian;
    if (text.find("en") != std::string_view::npos) return kLanguageEnglish;
    return std::nullopt;
}

int languageFromLocaleName(std::string_view name) {
    // A locale whose categories differ is named "LC_CTYPE=...;LC_NUMERIC=...;..." here; the
    // messages category is the one that speaks for the texts, else the character type.
    for (std::string_view category : {"LC_MESSAGES=", "LC_CTYPE="}) {
        const auto at = name.find(category);
        if (at != std::string_view::npos) {
            // "LC_CTYPE=en_US.UTF-8;LC_MESSAGES=ru_RU.UTF-8" is cut to "ru_RU.UTF-8". Without a
            // closing ';' the rest of the name is kept.
            name = name.substr(at + category.size());
            name = name.substr(0, name.find(';'));
            break;
        }
    }
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (name.size() >= 2 && lower(name[0]) == 'r' && lower(name[1]) == 'u') return kLanguageRussian;
    return kLanguageEnglish;
}

int decideLanguage(const char* envValue, const std::function<std::string()>& localeName) {
    // The locale function is not called when the environment decides, so a broken locale does no
    // harm then.
    if (auto fromEnv = languageFromEnvValue(envValue)) return *fromEnv;
    try {
        return languageFromLocaleName(localeName());
    } catch (const std::exception&) {
        return kLanguageRussian;
    }
}

}  // namespace vestra::messages

namespace vestra {

int getLanguage() {
    // Initialised once, even with concurrent first callers; later changes to the variable or
    // locale are not seen.
    static const int language =
        messages::decideLanguage(std::getenv("VESTRA_LANG"), [] { return std::locale("").name(); });
    return language;
}

}  // namespace vestra
