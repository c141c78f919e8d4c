/* Declarative document engine: JSON documents in, device requests out, device replies in,
 * result JSON out. The engine never talks to a device; the caller sends each request through
 * its own link and hands the reply back.
 *
 * Calling order: dapi_fr_init once; per document dapi_fr_doc_open, dapi_fr_doc_parse once, then
 * for each index below the command count dapi_fr_doc_command_output, the exchange with the
 * device and dapi_fr_doc_command_input; dapi_fr_doc_result; dapi_fr_doc_close. Close every
 * document before dapi_fr_deinit of its context.
 *
 * Buffers belong to the caller. A function that writes into one first compares what it has to
 * write with the buffer's size: when it does not fit it writes nothing, leaves the length
 * out-parameter alone and returns DAPI_FR_BUFFER_TOO_SMALL. JSON texts are UTF-8, compact and
 * not NUL-terminated; their length comes back in the out-parameter.
 *
 * A reply to a command is the device's answer as bytes: the echoed command code (FF and the low
 * byte for two-byte codes), the result byte, then the answer's data. A reply with result 0 that
 * is shorter than the answer's fields makes dapi_fr_doc_command_input throw a C++ exception
 * (vestra::Exception, code -9 or -11); the document keeps its state and the reply may be given
 * again. Callers written in C must hand over complete replies.
 *
 * Contexts are never changed after dapi_fr_init, so documents of one context may run on
 * different threads; one document must be driven by one thread at a time. */
#ifndef VESTRA_DAPI_FR_H
#define VESTRA_DAPI_FR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
#define DAPI_FR_OK 0
#define DAPI_FR_NO_SUCH_PATH 1
#define DAPI_FR_BAD_INPUT 2
#define DAPI_FR_BAD_STATE 3
#define DAPI_FR_BAD_COMMAND_INDEX 4
#define DAPI_FR_BUFFER_TOO_SMALL 5
#define DAPI_FR_COMMAND_FAILED 8
#define DAPI_FR_NOT_IMPLEMENTED 9
#define DAPI_FR_EXCEPTION 4096

typedef struct dapi_fr_context dapi_fr_context;
typedef struct dapi_fr_document dapi_fr_document;

/* config: a JSON object with the optional integers "admin_password" (the operator password of
 * every request), "user_password" and "fs_table", or NULL; anything unusable keeps the
 * defaults. Returns NULL only when the context cannot be made. */
dapi_fr_context* dapi_fr_init(const char* config);
void dapi_fr_deinit(dapi_fr_context* context);

/* path: ten characters of the caller's choice followed by "service/status", "service/day/open",
 * "service/day/close", "operation/check", "service/registration" or "operation/correction".
 * input: the document's JSON text (not read for the status document). An unknown path or an
 * input that is not JSON is reported by dapi_fr_doc_parse; a NULL text counts as empty. Returns
 * NULL for a NULL context or when the document cannot be made. */
dapi_fr_document* dapi_fr_doc_open(dapi_fr_context* context, const char* path, const char* input);

/* Builds the command list once. On success stores the number of commands; on failure writes
 * the error JSON {"code","description"} into message. */
int32_t dapi_fr_doc_parse(dapi_fr_document* document, size_t* command_count, char* message,
                          size_t message_size, size_t* message_length);

/* The request bytes of a command, built anew on every call. */
int32_t dapi_fr_doc_command_output(dapi_fr_document* document, size_t index, uint8_t* request,
                                   size_t request_size, size_t* request_length);

/* Hands over the device's reply to a command; writes the command's output JSON
 * {"code","error","message"}, or the error JSON when the device refused the command. Only the
 * first reply to a command is read; later calls give its output again. */
int32_t dapi_fr_doc_command_input(dapi_fr_document* document, size_t index, const uint8_t* reply,
                                  size_t reply_length, char* message, size_t message_size,
                                  size_t* message_length);

/* The document JSON {"status","error","created","modified","input","result"}, once every
 * command has its reply, or at once for a failed document. */
int32_t dapi_fr_doc_result(dapi_fr_document* document, char* result, size_t result_size,
                           size_t* result_length);

/* Always 0. */
int32_t dapi_fr_doc_close(dapi_fr_document* document);

#ifdef __cplusplus
}
#endif

#endif /* VESTRA_DAPI_FR_H */
