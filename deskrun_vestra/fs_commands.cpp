#include "deskrun_vestra/console_handlers.hpp"
#include "deskrun_vestra/handler_support.hpp"

namespace deskrun {

std::int32_t cmd_fs_doc_cancel(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_fs_archive(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_fs_get_doc_classic(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_fs_get_doc_json(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_fs_parse_doc_classic(std::string_view, std::string_view) {
    return not_supported_offline();
}
std::int32_t cmd_fs_parse_doc_json(std::string_view, std::string_view) {
    return not_supported_offline();
}
std::int32_t cmd_fs_find_doc(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_put_tlv(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_kkt_rereg_report(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_kkt_reg_begin(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_kkt_reg_end(std::string_view, std::string_view) { return not_supported(); }
std::int32_t cmd_kkt_reg_result(std::string_view, std::string_view) { return not_supported(); }

}  // namespace deskrun
