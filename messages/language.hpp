#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vestra::messages {

// The language that a VESTRA_LANG value selects, or nothing when the value (or its absence,
// given as null) leaves the choice to the locale.
std::optional<int> languageFromEnvValue(const char* value);

// The language that a locale name selects: Russian for names beginning with "ru" in any case.
int languageFromLocaleName(std::string_view name);

// The whole choice: the environment value first, then the locale name; a locale that cannot be
// made (the function throws) selects Russian.
int decideLanguage(const char* envValue, const std::function<std::string()>& localeName);

}  // namespace vestra::messages
