/*
 * Exposes the document engine as plain C functions over the context and document objects behind
 * the handles. Creating either object catches what is thrown, logs its text and answers a null
 * pointer. The parse, command and result calls turn a null handle into kBadState, wrap the
 * caller's pointers into an out_buffer and log the code they return; exceptions from them pass
 * through to the caller. A document keeps a reference to its context, so the context must outlive
 * it.
 */
#include "dapi/dapi_fr.h"

#include <fmt/format.h>
#include <spdlog/logger.h>

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "dapi/api_context.hpp"
#include "dapi/document_context.hpp"
#include "dapi/engine_log.hpp"
#include "dapi/result_codes.hpp"

// The C handles are the engine's own objects.
struct dapi_fr_context : vestra::dapi::api_context {
    using api_context::api_context;
};

struct dapi_fr_document : vestra::dapi::document_context {
    using document_context::document_context;
};

namespace {

using vestra::dapi::out_buffer;

spdlog::logger& main_logger() { return vestra::dapi::dapi_main_logger(); }

// Rethrows the captured exception to find out its type. A thrown value that does not derive from
// std::exception carries no readable text and becomes "unknown".
std::string failure_text(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown";
    }
}

// Hands the code back unchanged, so a caller can run an operation, log it and return in one
// expression. The operation is an argument here, so it has finished before the line is written,
// and one that throws leaves no line.
std::int32_t log_result(const char* function, const dapi_fr_document* document, std::int32_t code) {
    main_logger().debug("{}(document: {}) -> {}", function, fmt::ptr(document), code);
    return code;
}

}  // namespace

extern "C" {

dapi_fr_context* dapi_fr_init(const char* config) {
    try {
        auto* context = new dapi_fr_context(vestra::dapi::read_api_config(config));
        // The config can hold passwords, so the masked text is logged and not the caller's string.
        main_logger().debug("{}(config: {})", __func__, vestra::dapi::masked_config_text(config));
        return context;
    } catch (...) {
        main_logger().error("{}: unable to create api context: {}", __func__,
                            failure_text(std::current_exception()));
        return nullptr;
    }
}

void dapi_fr_deinit(dapi_fr_context* context) {
    // Logged before the delete, while the pointer may still be used as a value. Deleting a null
    // handle does nothing.
    main_logger().debug("{}(context: {})", __func__, fmt::ptr(context));
    delete context;
}

dapi_fr_document* dapi_fr_doc_open(dapi_fr_context* context, const char* path, const char* input) {
    if (context == nullptr) return nullptr;
    try {
        auto* document = new dapi_fr_document(*context, path, input);
        // A null path is accepted, but a null C string must not be formatted, hence the substitute
        // text.
        main_logger().debug("{}(context: {},path: {})", __func__, fmt::ptr(context),
                            path != nullptr ? path : "NULL");
        return document;
    } catch (...) {
        main_logger().error("{}: unable to create document context: {}", __func__,
                            failure_text(std::current_exception()));
        return nullptr;
    }
}

int32_t dapi_fr_doc_parse(dapi_fr_document* document, size_t* command_count, char* message,
                          size_t message_size, size_t* message_length) {
    if (document == nullptr) return log_result(__func__, document, vestra::dapi::kBadState);
    return log_result(__func__, document,
                      document->parse(command_count, {message, message_size, message_length}));
}

int32_t dapi_fr_doc_command_output(dapi_fr_document* document, size_t index, uint8_t* request,
                                   size_t request_size, size_t* request_length) {
    if (document == nullptr) return log_result(__func__, document, vestra::dapi::kBadState);
    return log_result(__func__, document,
                      document->command_output(index, {request, request_size, request_length}));
}

int32_t dapi_fr_doc_command_input(dapi_fr_document* document, size_t index, const uint8_t* reply,
                                  size_t reply_length, char* message, size_t message_size,
                                  size_t* message_length) {
    if (document == nullptr) return log_result(__func__, document, vestra::dapi::kBadState);
    // A null reply becomes an empty span whatever length came with it, so the reader never follows
    // a null pointer.
    const std::span<const std::uint8_t> bytes(reply, reply != nullptr ? reply_length : 0);
    return log_result(
        __func__, document,
        document->command_input(index, bytes, {message, message_size, message_length}));
}

int32_t dapi_fr_doc_result(dapi_fr_document* document, char* result, size_t result_size,
                           size_t* result_length) {
    if (document == nullptr) return log_result(__func__, document, vestra::dapi::kBadState);
    return log_result(__func__, document, document->result({result, result_size, result_length}));
}

int32_t dapi_fr_doc_close(dapi_fr_document* document) {
    main_logger().debug("{}(document: {})", __func__, fmt::ptr(document));
    delete document;
    return 0;
}

}  // extern "C"
