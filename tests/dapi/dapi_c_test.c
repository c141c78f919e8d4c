/* The engine's header used from C: a status and a check document end to end against canned
 * device replies. Exits 0 when every check holds, else prints what failed and exits 1. */
#include <stdio.h>
#include <string.h>

#include "dapi/dapi_fr.h"

/* Raised by CHECK and read at the end of main, where a non-zero count becomes exit code 1. */
static int failures = 0;

/* A failed condition is printed and counted but does not stop the run, so code that depends on the
   checked value must test it again, as run does for a null document. The do/while wrapper makes
   the macro a single statement that takes a semicolon. */
#define CHECK(condition)                                                            \
    do {                                                                            \
        if (!(condition)) {                                                         \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                             \
        }                                                                           \
    } while (0)

/* Borrows its bytes: the pointer refers to one of the static arrays below, so there is nothing to
   free. */
struct reply {
    const unsigned char* bytes;
    size_t length;
};

/* Runs one document; its result JSON goes to `result` (NUL-terminated here). */
static void run(dapi_fr_context* context, const char* path, const char* input,
                const unsigned char* const* expected_requests, const size_t* request_lengths,
                const struct reply* replies, size_t count, char* result, size_t room) {
    char message[2048];
    unsigned char request[65535];
    /* With n at 0, a parse that fails without writing a count leaves the command loop with nothing
       to do. */
    size_t n = 0, length = 0, i;
    dapi_fr_document* document = dapi_fr_doc_open(context, path, input);
    CHECK(document != NULL);
    if (document == NULL) return;
    CHECK(dapi_fr_doc_parse(document, &n, message, sizeof message, &length) == DAPI_FR_OK);
    CHECK(n == count);
    /* Bounded by both counts, so a mismatch reported above neither reads past the replies array
       nor asks for a command the document does not have. */
    for (i = 0; i < count && i < n; ++i) {
        CHECK(dapi_fr_doc_command_output(document, i, request, sizeof request, &length) ==
              DAPI_FR_OK);
        /* A null list turns the byte comparison off; the request is still fetched and its status
           checked. */
        if (expected_requests != NULL) {
            CHECK(length == request_lengths[i]);
            CHECK(memcmp(request, expected_requests[i], request_lengths[i]) == 0);
        }
        CHECK(dapi_fr_doc_command_input(document, i, replies[i].bytes, replies[i].length, message,
                                        sizeof message, &length) == DAPI_FR_OK);
    }
    /* Cleared because it still holds the length of the last message; if the result call fails
       without writing it, the terminator lands at index 0 and result reads as an empty string. */
    length = 0;
    /* One byte is held back from the engine for the terminator written on the next line. */
    CHECK(dapi_fr_doc_result(document, result, room - 1, &length) == DAPI_FR_OK);
    result[length] = '\0';
    CHECK(dapi_fr_doc_close(document) == 0);
}

static const unsigned char fs_status[] = {0xFF, 0x01, 0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0x18,
                                          0x03, 0x01, 0x09, 0x0F, '9',  '9',  '9',  '9',  '0',
                                          '7',  '8',  '9',  '0',  '0',  '0',  '1',  '2',  '3',
                                          '4',  '5',  0x2A, 0x00, 0x00, 0x00};
static const unsigned char ofd_exchange[] = {0xFF, 0x39, 0x00, 0x21, 0x01, 0x05, 0x00, 0x10,
                                             0x00, 0x00, 0x00, 0x18, 0x03, 0x01, 0x08, 0x00};
static const unsigned char km_exchange[] = {0xFF, 0x68, 0x00, 0x01, 0x02, 0x00, 0x07, 0x00,
                                            0x00, 0x00, 0x18, 0x02, 0x1D, 0x0C, 0x1E, 0x0A};
static const unsigned char fs_version[] = {0xFF, 0x04, 0x00, 'f', 'n', ' ', 'v', '.', '2', '.',
                                           '0',  ' ',  'b',  'u', 'i', 'l', 'd', '1', '2', 0x01};
static const unsigned char fs_eol[] = {0xFF, 0x03, 0x00, 0x19, 0x0C, 0x1F, 0x10, 0x01};

static const unsigned char open_check[] = {0x8D, 0x00, 0x1E};
static const unsigned char tlv_written[] = {0xFF, 0x0C, 0x00};
static const unsigned char item_done[] = {0xFF, 0x46, 0x00};
static const unsigned char mark_bound[] = {0xFF, 0x67, 0x00, 0x00, 0x01, 0x02};
/* After the echoed command and the zero result come the change, low byte first (39 30 is 0x3039 =
   12345, or 123.45), document number 0x4D = 77, and the four fiscal sign bytes. */
static const unsigned char check_closed[] = {0xFF, 0x45, 0x00, 0x39, 0x30, 0x00, 0x00, 0x00,
                                             0x4D, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04};

/* The argument must be an array, not a pointer, or sizeof would give the pointer's size. The
   braces make it usable only as an initialiser. */
#define REPLY(bytes) \
    { bytes, sizeof bytes }

int main(void) {
    char result[65536];
    /* This password reappears in the expected status requests below. */
    dapi_fr_context* context = dapi_fr_init("{\"admin_password\":30}");
    CHECK(context != NULL);
    if (context == NULL) return 1;

    {
        /* A status request is the two command bytes followed by the configured password as four
           bytes, low byte first: 30 becomes 30, 0, 0, 0, which makes six bytes in all. */
        static const unsigned char r0[] = {0xFF, 0x01, 30, 0, 0, 0};
        static const unsigned char r1[] = {0xFF, 0x39, 30, 0, 0, 0};
        static const unsigned char r2[] = {0xFF, 0x68, 30, 0, 0, 0};
        static const unsigned char r3[] = {0xFF, 0x04, 30, 0, 0, 0};
        static const unsigned char r4[] = {0xFF, 0x03, 30, 0, 0, 0};
        const unsigned char* const requests[] = {r0, r1, r2, r3, r4};
        const size_t lengths[] = {6, 6, 6, 6, 6};
        const struct reply replies[] = {REPLY(fs_status), REPLY(ofd_exchange), REPLY(km_exchange),
                                        REPLY(fs_version), REPLY(fs_eol)};
        run(context, "/api/v1/0/service/status", NULL, requests, lengths, replies, 5, result,
            sizeof result);
        /* Thirty characters is the exact length of this prefix; the comparison stops there because
           the creation time that follows changes from run to run. */
        CHECK(strncmp(result, "{\"status\":\"done\",\"error\":null,", 30) == 0);
        CHECK(strstr(result, "\"serial_number\":\"9999078900012345\"") != NULL);
        CHECK(strstr(result, "\"fs_end_of_life\":{\"date\":\"2025-12-30T21:00:00\"}") != NULL);
        CHECK(strstr(result, "\"state\":\"read_started\"") != NULL);
    }
    {
        const char* input =
            "{\"operation_type\":\"in\",\"tax_system_type\":1,\"cashier\":\"Ivanov\","
            "\"items\":[{\"name\":\"Milk\",\"price\":89.9,\"quantity\":2,\"vat_type\":3,"
            "\"item_code\":{\"codes\":[\"AQIDBAUG\"]}},"
            "{\"name\":\"Bread\",\"price\":45,\"quantity\":1}],\"total_cash\":224.8}";
        /* Replies are matched to commands by position: open, TLV, first item, the marking code
           bound to that item, second item, close. The second item has no item_code, so no binding
           reply follows it. */
        const struct reply replies[] = {REPLY(open_check), REPLY(tlv_written), REPLY(item_done),
                                        REPLY(mark_bound), REPLY(item_done),   REPLY(check_closed)};
        run(context, "/api/v1/0/operation/check", input, NULL, NULL, replies, 6, result,
            sizeof result);
        CHECK(strstr(result, "\"status\":\"done\"") != NULL);
        CHECK(strstr(result,
                     "\"result\":{\"number\":0,\"fp\":\"AQIDBA==\",\"datetime\":\"\",\"tlv\":null,"
                     "\"rounding\":null,\"change\":1.2345E2}}") != NULL);
    }
    /* The context goes last, after run has closed both documents opened from it. */
    dapi_fr_deinit(context);
    if (failures != 0) {
        fprintf(stderr, "%d checks failed; last result: %s\n", failures, result);
        return 1;
    }
    puts("dapi C interface: status and check documents passed");
    return 0;
}
