#pragma once

// What the engine answers: the result of each document kind, the error object and the document
// record. Writers in dapi/result_json.hpp write every key, always, in the order given here.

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

struct document_record {
    document_status status = document_status::queued;
    std::optional<document_error> error;
    std::string created;
    std::string modified;
    std::optional<boost::json::value> input;
    std::optional<boost::json::value> result;
};

struct check_result {
    std::int64_t number = 0;
    std::string fp;
    std::string datetime;
    std::optional<std::string> tlv;
    std::optional<std::int64_t> rounding;
    std::optional<double> change;
};

struct day_result {
    std::int64_t number = 0;
    std::string fp;
    std::string datetime;
    std::optional<std::string> tlv;
    std::int64_t day_number = 0;
};

struct fs_status {
    std::int64_t phase_of_life = 0;
    std::int64_t current_document = 0;
    bool day_opened = false;
    std::int64_t warning_flags = 0;
    std::string datetime;
    std::string serial_number;
    std::int64_t last_document_number = 0;
};

struct fs_end_of_life {
    std::string date;
};

struct fs_version {
    std::string text;
    fs_version_type type = fs_version_type::debug;
};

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

struct fs_km_exchange_status {
    // The device's byte; values outside the enumeration are written as the number.
    fs_km_exchange_state state = fs_km_exchange_state::idle;
    std::int64_t notifications_in_queue = 0;
    std::int64_t current_notification_number = 0;
    std::string current_notification_datetime;
    std::int64_t notification_storage_fill_percent = 0;
};

struct status_result {
    std::optional<dapi::fs_status> fs_status;
    std::optional<dapi::fs_end_of_life> fs_end_of_life;
    std::optional<dapi::fs_version> fs_version;
    std::optional<dapi::fs_ofd_exchange_status> fs_ofd_exchange_status;
    std::optional<dapi::fs_km_exchange_status> fs_km_exchange_status;
};

}  // namespace vestra::dapi
