/*
 * Turns configuration JSON into the fixed settings of a context, and into a printable form with
 * the passwords hidden. Reading starts from the defaults and overwrites just the members it can
 * use, so unusable text yields a working configuration instead of an error. Masking parses the
 * text separately and does not depend on that result.
 */
#include "dapi/api_context.hpp"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "commands/default_settings.hpp"
#include "linkwork/logger.hpp"

namespace vestra::dapi {

namespace json = boost::json;

namespace {

constexpr const char* kPasswordKeys[] = {"admin_password", "user_password"};

// Leaves the field alone when the key is missing or the value is a string, a fraction or an
// integer above the signed 64-bit range, which the parser stores as unsigned. The cast wraps: -1
// gives 4294967295.
void read_member(const json::object& o, const char* key, std::uint32_t& field) {
    const json::value* v = o.if_contains(key);
    if (v != nullptr && v->is_int64()) field = static_cast<std::uint32_t>(v->get_int64());
}

}  // namespace

api_config default_api_config() {
    api_config config{};
    config.admin_password = settings::sysAdminPassword();
    config.user_password = settings::operatorPassword();
    config.fs_table = 18;
    return config;
}

api_config read_api_config(const char* text) {
    api_config config = default_api_config();
    if (text == nullptr) return config;
    boost::system::error_code ec;
    const json::value v = json::parse(text, ec);
    if (ec || !v.is_object()) return config;
    read_member(v.get_object(), "admin_password", config.admin_password);
    read_member(v.get_object(), "user_password", config.user_password);
    read_member(v.get_object(), "fs_table", config.fs_table);
    return config;
}

std::string masked_config_text(const char* text) {
    if (text == nullptr) return "NULL";
    boost::system::error_code ec;
    json::value v = json::parse(text, ec);
    if (ec || !v.is_object()) return "(not a JSON object)";
    for (const char* key : kPasswordKeys) {
        // The value is replaced whatever its kind, so a password written as a string is hidden
        // too. An absent key is not added.
        if (json::value* member = v.get_object().if_contains(key)) *member = "********";
    }
    return json::serialize(v);
}

// The object's address in the logger name keeps contexts that exist at the same time apart.
api_context::api_context(const api_config& config)
    : user_password(config.user_password),
      admin_password(config.admin_password),
      fs_table(config.fs_table),
      logger(linkwork::getLogger(fmt::format("dapi_fr_context_{}", fmt::ptr(this)))) {}

api_context::~api_context() = default;

}  // namespace vestra::dapi
