/*
 * Drives one document from opened through parsed to complete, or to failed. The constructor
 * settles the kind and reads the input, parse builds the command list, and command_output and
 * command_input work only in the parsed state. result completes the document once every command
 * has its reply. Errors raised through set_error end in failed, after which only result still
 * answers. Texts and request bytes leave through copy_out, and a buffer that is too small does not
 * undo a state change already made.
 */
#include "dapi/document_context.hpp"

#include <spdlog/logger.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <cstring>
#include <exception>

#include "dapi/command_builders.hpp"
#include "dapi/engine_log.hpp"
#include "dapi/input_readers.hpp"
#include "dapi/result_codes.hpp"
#include "dapi/result_json.hpp"

namespace vestra::dapi {

namespace json = boost::json;

std::int32_t copy_out(std::string_view bytes, out_buffer out, std::int32_t code) {
    // The size is checked before anything is written. kBufferTooSmall replaces `code`, even when
    // `code` is itself an error.
    if (bytes.size() > out.size) return kBufferTooSmall;
    // memcpy must not be given a null pointer even for zero bytes, and an empty text may come with
    // a null buffer.
    if (!bytes.empty()) std::memcpy(out.data, bytes.data(), bytes.size());
    if (out.length != nullptr) *out.length = bytes.size();
    return code;
}

std::string current_time_text() {
    const auto now = std::chrono::system_clock::now();
    return utc_time_text(
        std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

document_context::document_context(const api_context& context, const char* path, const char* input)
    : context_(context) {
    record_.created = current_time_text();
    record_.modified = record_.created;
    kind_ = path_to_document_kind(path != nullptr ? path : "");
    if (document_needs_input(kind_)) {
        // This overload reports bad JSON through input_error_ instead of throwing, so the object
        // is still made and parse can report the problem later.
        input_ = json::parse(input != nullptr ? input : "", input_error_);
        if (input_error_) input_ = nullptr;
    }
}

// Records the failure in the document and also writes it to the caller. The state changes before
// copy_out runs, so the document is failed even if the message does not fit; result can still
// deliver the same error from the record.
std::int32_t document_context::set_error(std::int32_t code, std::string description,
                                         out_buffer message) {
    state_ = document_state::failed;
    record_.status = document_status::error;
    record_.error = document_error{code, std::move(description)};
    return copy_out(json::serialize(to_json(*record_.error)), message, code);
}

std::int32_t document_context::build() {
    const std::uint32_t password = context_.admin_password;
    switch (kind_) {
        case document_kind::status:
            build_status_commands(commands_, password);
            return kOk;
        case document_kind::registration:
            // The converted input is discarded, but the conversion still matters: input that makes
            // it throw ends as kException in parse, not as kNotImplemented.
            document_from_json<registration_document>(input_);
            return kNotImplemented;
        case document_kind::day_open:
            build_day_open_commands(commands_, password, document_from_json<day_document>(input_));
            return kOk;
        case document_kind::day_close:
            build_day_close_commands(commands_, password, document_from_json<day_document>(input_));
            return kOk;
        case document_kind::check:
            build_check_commands(commands_, password, document_from_json<check_document>(input_));
            return kOk;
        case document_kind::correction:
            document_from_json<correction_document>(input_);
            return kNotImplemented;
        case document_kind::unrecognised:
            break;
    }
    return kNoSuchPath;
}

std::int32_t document_context::parse(std::size_t* command_count, out_buffer message) {
    // A document is parsed once. A failed attempt leaves the opened state too, so it cannot be
    // repeated.
    if (state_ != document_state::opened) return kBadState;
    if (kind_ == document_kind::unrecognised) {
        return set_error(kNoSuchPath, dapi_error_message(kNoSuchPath), message);
    }
    if (document_needs_input(kind_) && input_error_) {
        return set_error(kBadInput, input_error_.message(), message);
    }
    // Stands as the marker for a throw: if build throws, the assignment below never happens and
    // kException remains. build itself never returns this code. Commands added before the throw
    // stay in the list but are not used, because the document becomes failed.
    std::int32_t code = kException;
    std::string failure;
    try {
        code = build();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown";
    }
    if (code == kException) {
        dapi_main_logger().error("{}: unable to create document context: {}", "dapi_fr_doc_parse",
                                 failure);
        return set_error(kException, std::move(failure), message);
    }
    if (code != kOk) return set_error(code, std::string(), message);
    if (command_count != nullptr) *command_count = commands_.size();
    state_ = document_state::parsed;
    return kOk;
}

std::int32_t document_context::command_output(std::size_t index, out_buffer request) {
    // Requests can be fetched repeatedly and in any order while parsed, but no longer once result
    // has completed the document.
    if (state_ != document_state::parsed) return kBadState;
    if (index >= commands_.size()) return kBadCommandIndex;
    const std::vector<std::uint8_t> bytes = commands_[index]->write_request();
    // The view carries an explicit length because request bytes may include zeros; copy_out serves
    // binary and text alike.
    return copy_out(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    request, kOk);
}

std::int32_t document_context::command_input(std::size_t index, std::span<const std::uint8_t> reply,
                                             out_buffer message) {
    if (state_ != document_state::parsed) return kBadState;
    if (index >= commands_.size()) return kBadCommandIndex;
    basic_doc_command& command = *commands_[index];
    // May throw on a short reply. Nothing in the document has changed by then, so the same index
    // can be tried again.
    const json::value& output = command.take_reply(reply);
    if (command.error_code() != 0) {
        // One refused command fails the whole document: the remaining commands then answer
        // kBadState. A document can therefore complete only if every reply had error 0.
        return set_error(kCommandFailed, command.failure_text(), message);
    }
    return copy_out(json::serialize(output), message, kOk);
}

// Passes one result object through the commands in list order, each adding its part. Kinds in the
// default branch never get here, because parse fails them before they can complete.
json::value document_context::build_result() const {
    switch (kind_) {
        case document_kind::status: {
            status_result r;
            for (const auto& c : commands_) c->fill_status_result(r);
            return to_json(r);
        }
        case document_kind::day_open:
        case document_kind::day_close: {
            day_result r;
            for (const auto& c : commands_) c->fill_day_result(r);
            return to_json(r);
        }
        case document_kind::check: {
            check_result r;
            for (const auto& c : commands_) c->fill_check_result(r);
            return to_json(r);
        }
        default:
            return nullptr;
    }
}

std::int32_t document_context::result(out_buffer out) {
    if (state_ == document_state::parsed) {
        // Starts as true, so a document without commands would complete at once.
        bool all = true;
        for (const auto& c : commands_) all = all && c->has_reply();
        if (all) {
            state_ = document_state::complete;
            record_.status = document_status::done;
        }
    }
    if (state_ == document_state::complete) {
        // Built once and kept in the record, so a repeated call, for instance after a buffer that
        // was too small, serializes the same result.
        if (!record_.result) record_.result = build_result();
    } else if (state_ != document_state::failed) {
        return kBadState;
    }
    // A failed document also arrives here: its record carries the error, while the call itself
    // answers kOk.
    return copy_out(json::serialize(to_json(record_)), out, kOk);
}

}  // namespace vestra::dapi
