#include "dapi/result_json.hpp"

#include <boost/json/object.hpp>
#include <cstdio>
#include <ctime>

namespace vestra::dapi {

namespace json = boost::json;

namespace {

template <class T>
json::value optional_value(const std::optional<T>& v) {
    return v ? json::value(*v) : json::value(nullptr);
}

template <class M, class Writer>
json::value optional_model(const std::optional<M>& v, Writer writer) {
    return v ? writer(*v) : json::value(nullptr);
}

template <class E>
json::value enum_value(E value) {
    if (const auto text = enum_text(value)) return json::value(json::string_view(*text));
    return json::value(static_cast<std::int64_t>(value));
}

}  // namespace

std::string utc_time_text(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (gmtime_r(&t, &tm) == nullptr) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

json::value document_error_to_json(const document_error& m) {
    json::object o;
    o.reserve(2);
    o.emplace("code", m.code);
    o.emplace("description", m.description);
    return o;
}

json::value document_to_json(const document_record& m) {
    json::object o;
    o.reserve(6);
    o.emplace("status", enum_value(m.status));
    o.emplace("error", optional_model(m.error, document_error_to_json));
    o.emplace("created", m.created);
    o.emplace("modified", m.modified);
    o.emplace("input", optional_value(m.input));
    o.emplace("result", optional_value(m.result));
    return o;
}

json::value check_result_to_json(const check_result& m) {
    json::object o;
    o.reserve(6);
    o.emplace("number", m.number);
    o.emplace("fp", m.fp);
    o.emplace("datetime", m.datetime);
    o.emplace("tlv", optional_value(m.tlv));
    o.emplace("rounding", optional_value(m.rounding));
    o.emplace("change", optional_value(m.change));
    return o;
}

json::value day_result_to_json(const day_result& m) {
    json::object o;
    o.reserve(5);
    o.emplace("number", m.number);
    o.emplace("fp", m.fp);
    o.emplace("datetime", m.datetime);
    o.emplace("tlv", optional_value(m.tlv));
    o.emplace("day_number", m.day_number);
    return o;
}

json::value fs_status_to_json(const fs_status& m) {
    json::object o;
    o.reserve(7);
    o.emplace("phase_of_life", m.phase_of_life);
    o.emplace("current_document", m.current_document);
    o.emplace("day_opened", m.day_opened);
    o.emplace("warning_flags", m.warning_flags);
    o.emplace("datetime", m.datetime);
    o.emplace("serial_number", m.serial_number);
    o.emplace("last_document_number", m.last_document_number);
    return o;
}

json::value fs_end_of_life_to_json(const fs_end_of_life& m) {
    json::object o;
    o.emplace("date", m.date);
    return o;
}

json::value fs_version_to_json(const fs_version& m) {
    json::object o;
    o.reserve(2);
    o.emplace("text", m.text);
    o.emplace("type", enum_value(m.type));
    return o;
}

json::value fs_ofd_exchange_status_to_json(const fs_ofd_exchange_status& m) {
    json::object o;
    o.reserve(10);
    o.emplace("transport_connection_established", m.transport_connection_established);
    o.emplace("message_for_ofd", m.message_for_ofd);
    o.emplace("waiting_for_ofd_response", m.waiting_for_ofd_response);
    o.emplace("command_from_ofd", m.command_from_ofd);
    o.emplace("ofd_exchange_settings_changed", m.ofd_exchange_settings_changed);
    o.emplace("waiting_for_command_response", m.waiting_for_command_response);
    o.emplace("reading_message_state", m.reading_message_state);
    o.emplace("messages_for_ofd", m.messages_for_ofd);
    o.emplace("first_enqueued_document_number", m.first_enqueued_document_number);
    o.emplace("first_enqueued_document_datetime", m.first_enqueued_document_datetime);
    return o;
}

json::value fs_km_exchange_status_to_json(const fs_km_exchange_status& m) {
    json::object o;
    o.reserve(5);
    o.emplace("state", enum_value(m.state));
    o.emplace("notifications_in_queue", m.notifications_in_queue);
    o.emplace("current_notification_number", m.current_notification_number);
    o.emplace("current_notification_datetime", m.current_notification_datetime);
    o.emplace("notification_storage_fill_percent", m.notification_storage_fill_percent);
    return o;
}

json::value status_result_to_json(const status_result& m) {
    json::object o;
    o.reserve(5);
    o.emplace("fs_status", optional_model(m.fs_status, fs_status_to_json));
    o.emplace("fs_end_of_life", optional_model(m.fs_end_of_life, fs_end_of_life_to_json));
    o.emplace("fs_version", optional_model(m.fs_version, fs_version_to_json));
    o.emplace("fs_ofd_exchange_status",
              optional_model(m.fs_ofd_exchange_status, fs_ofd_exchange_status_to_json));
    o.emplace("fs_km_exchange_status",
              optional_model(m.fs_km_exchange_status, fs_km_exchange_status_to_json));
    return o;
}

}  // namespace vestra::dapi
