/*
 * Plain data holders that carry an answer from the engine to its JSON form. Each struct is paired
 * with a Boost.Describe line in the same namespace, and the generic to_json walks that line
 * instead of the struct itself, so the two have to change together. The document record is the
 * outer shell: its result holds ready JSON, so it is not tied to one of the result types. The
 * status result nests structs that have descriptions of their own.
 */
#pragma once

// What the engine answers: the result of each document kind, the error object and the document
// record. The writer in dapi/result_json.hpp writes every member as the key of its name, always,
// in the order its description (after each model) gives, which is the order of the model.

#include <boost/describe/class.hpp>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "dapi/enum_texts.hpp"

namespace vestra::dapi {

struct document_error {
    std::int64_t code = 0;
    std::string description;
};
// A member left out of this list still compiles, but its key silently disappears from the JSON; a
// listed name without a member does not compile.
BOOST_DESCRIBE_STRUCT(document_error, (), (code, description))

struct document_record {
    document_status status = document_status::queued;
    // Empty is written as null, while a set one becomes a nested object with its own "code" and
    // "description".
    std::optional<document_error> error;
    std::string created;
    std::string modified;
    // Already JSON, so the writer copies it in as a value and not as quoted text. An empty
    // optional and a held JSON null both come out as null, so a reader cannot tell them apart.
    std::optional<boost::json::value> input;
    std::optional<boost::json::value> result;
};
BOOST_DESCRIBE_STRUCT(document_record, (), (status, error, created, modified, input, result))

struct check_result {
    std::int64_t number = 0;
    std::string fp;
    std::string datetime;
    std::optional<std::string> tlv;
    // Left empty this is written as null, which keeps "no value" apart from a real 0.
    std::optional<std::int64_t> rounding;
    std::optional<double> change;
};
BOOST_DESCRIBE_STRUCT(check_result, (), (number, fp, datetime, tlv, rounding, change))

struct day_result {
    std::int64_t number = 0;
    std::string fp;
    std::string datetime;
    std::optional<std::string> tlv;
    std::int64_t day_number = 0;
};
BOOST_DESCRIBE_STRUCT(day_result, (), (number, fp, datetime, tlv, day_number))

struct fs_status {
    std::int64_t phase_of_life = 0;
    std::int64_t current_document = 0;
    bool day_opened = false;
    std::int64_t warning_flags = 0;
    std::string datetime;
    std::string serial_number;
    std::int64_t last_document_number = 0;
};
BOOST_DESCRIBE_STRUCT(fs_status, (),
                      (phase_of_life, current_document, day_opened, warning_flags, datetime,
                       serial_number, last_document_number))

struct fs_end_of_life {
    std::string date;
};
BOOST_DESCRIBE_STRUCT(fs_end_of_life, (), (date))

struct fs_version {
    std::string text;
    fs_version_type type = fs_version_type::debug;
};
BOOST_DESCRIBE_STRUCT(fs_version, (), (text, type))

struct fs_ofd_exchange_status {
    bool transport_connection_established = false;
    bool message_for_ofd = false;
    bool waiting_for_ofd_response = false;
    bool command_from_ofd = false;
    bool ofd_exchange_settings_changed = false;
    bool waiting_for_command_response = false;
    bool reading_message_state = false;
    std::int64_t messages_for_ofd = 0;
    std::int64_t first_enqueued_document_number = 0;
    std::string first_enqueued_document_datetime;
};
BOOST_DESCRIBE_STRUCT(fs_ofd_exchange_status, (),
                      (transport_connection_established, message_for_ofd, waiting_for_ofd_response,
                       command_from_ofd, ofd_exchange_settings_changed,
                       waiting_for_command_response, reading_message_state, messages_for_ofd,
                       first_enqueued_document_number, first_enqueued_document_datetime))

struct fs_km_exchange_status {
    // The device's byte; values outside the enumeration are written as the number.
    fs_km_exchange_state state = fs_km_exchange_state::idle;
    std::int64_t notifications_in_queue = 0;
    std::int64_t current_notification_number = 0;
    std::string current_notification_datetime;
    std::int64_t notification_storage_fill_percent = 0;
};
BOOST_DESCRIBE_STRUCT(fs_km_exchange_status, (),
                      (state, notifications_in_queue, current_notification_number,
                       current_notification_datetime, notification_storage_fill_percent))

struct status_result {
    // The dapi:: qualifier is needed because the member has the same name as its type, and the
    // plain name would change its meaning inside the struct. Each part can be empty without the
    // others: a default object writes five keys, all null.
    std::optional<dapi::fs_status> fs_status;
    std::optional<dapi::fs_end_of_life> fs_end_of_life;
    std::optional<dapi::fs_version> fs_version;
    std::optional<dapi::fs_ofd_exchange_status> fs_ofd_exchange_status;
    std::optional<dapi::fs_km_exchange_status> fs_km_exchange_status;
};
BOOST_DESCRIBE_STRUCT(status_result, (),
                      (fs_status, fs_end_of_life, fs_version, fs_ofd_exchange_status,
                       fs_km_exchange_status))

}  // namespace vestra::dapi
