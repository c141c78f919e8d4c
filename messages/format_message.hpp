#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <string>
#include <utility>

#include "messages/message_catalogue.hpp"

namespace vestra {

// The configuration message of `key` in `lang` with its replacement fields filled from `args`,
// or the unformatted "Unknown error" text of the language when the table lacks the key.
// Arguments that do not match the message's fields make fmt throw fmt::format_error.
template <typename... Args>
std::string formatMessage(std::int32_t key, int lang, Args&&... args) {
    const char* text = configMessageText(key, lang);
    if (text == nullptr) {
        return lang == kLanguageRussian ? unknownErrorTextRu() : unknownErrorTextEn();
    }
    return fmt::vformat(text, fmt::make_format_args(args...));
}

}  // namespace vestra
