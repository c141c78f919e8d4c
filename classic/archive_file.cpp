/*
 * Creates, writes and commits the file through one ClientFileWriter and turns its ClientFileError
 * into BadCommandResultException, the form the driver reports; an exception of another type passes
 * through unchanged.
 */
#include "classic/archive_file.hpp"

#include <fmt/format.h>

#include "linkwork/client_file_writer.hpp"
#include "messages/result_code.hpp"
#include "protocol/exceptions.hpp"

namespace vestra {
void writeArchiveFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    try {
        linkwork::ClientFileWriter file(path);
        file.write(bytes);
        file.commit();
    } catch (const linkwork::ClientFileError& error) {
        throw BadCommandResultException(
            result::kUnknownError,
            fmt::format("unable to write archive file {}: {}", path, error.cause()));
    }
}

}  // namespace vestra
