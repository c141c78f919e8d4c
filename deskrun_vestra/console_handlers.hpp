/*
 * Declares the functions that rows of the console command table can point to, all with one
 * signature. run_device_command calls a row's handler after the device is set up and, on a
 * non-zero answer, ends the process with an error text. The choice of that text depends on
 * result_from, which a handler uses to mark a code that did not come from its last command.
 */
#pragma once

#include <cstdint>
#include <string_view>

// The handlers of the console command table, one group per family file.
namespace deskrun {

// The signature has to match console_handler, or the functions cannot be stored in console_command
// rows. Both views borrow the caller's text, so a handler that keeps it beyond its return has to
// copy it, and a string_view promises no terminating null.
#define DESKRUN_HANDLER(name) std::int32_t name(std::string_view args, std::string_view params)

// Device status and reports (status_commands.cpp).
DESKRUN_HANDLER(cmd_status);
DESKRUN_HANDLER(cmd_short_status);
DESKRUN_HANDLER(cmd_model);
DESKRUN_HANDLER(cmd_font);
DESKRUN_HANDLER(cmd_fs_status);
DESKRUN_HANDLER(cmd_fs_version);
DESKRUN_HANDLER(cmd_fs_get_eol);
DESKRUN_HANDLER(cmd_fs_exchange_status);
DESKRUN_HANDLER(cmd_fs_calculation_report);
DESKRUN_HANDLER(cmd_mc_exchange_status);
DESKRUN_HANDLER(cmd_mc_check_status);
DESKRUN_HANDLER(cmd_bootloader_version);
DESKRUN_HANDLER(cmd_z_report);
DESKRUN_HANDLER(cmd_beep);

// Device tables (table_commands.cpp).
DESKRUN_HANDLER(cmd_read);
DESKRUN_HANDLER(cmd_write);
DESKRUN_HANDLER(cmd_save_tables);
DESKRUN_HANDLER(cmd_restore_tables);

// Fiscal storage documents and registration (fs_commands.cpp).
DESKRUN_HANDLER(cmd_fs_doc_cancel);
DESKRUN_HANDLER(cmd_fs_archive);
DESKRUN_HANDLER(cmd_fs_get_doc_classic);
DESKRUN_HANDLER(cmd_fs_get_doc_json);
DESKRUN_HANDLER(cmd_fs_parse_doc_classic);
DESKRUN_HANDLER(cmd_fs_parse_doc_json);
DESKRUN_HANDLER(cmd_fs_find_doc);
DESKRUN_HANDLER(cmd_put_tlv);
DESKRUN_HANDLER(cmd_ofd_exchange_once);
DESKRUN_HANDLER(cmd_kkt_rereg_report);
DESKRUN_HANDLER(cmd_kkt_reg_begin);
DESKRUN_HANDLER(cmd_kkt_reg_end);
DESKRUN_HANDLER(cmd_kkt_reg_result);

// Fonts, printing and firmware (font_firmware_commands.cpp).
DESKRUN_HANDLER(cmd_print);
DESKRUN_HANDLER(cmd_put_sd_update);
DESKRUN_HANDLER(cmd_cf_write);
DESKRUN_HANDLER(cmd_cf_reset);
DESKRUN_HANDLER(cmd_cf_sha256sum_kkt);
DESKRUN_HANDLER(cmd_cf_sha256sum_wqf);
DESKRUN_HANDLER(cmd_cf_sort_wqf);
DESKRUN_HANDLER(cmd_download_firmware);
DESKRUN_HANDLER(cmd_remote_firmware_version);
DESKRUN_HANDLER(cmd_remote_firmware_date);

// Servers (server_commands.cpp).
DESKRUN_HANDLER(cmd_run_http_api_server);
// run_device_command skips connect() only for the HTTP handler above, so a row with this handler
// that goes that way starts with the connection already made.
DESKRUN_HANDLER(cmd_run_ws_json_rpc_server);

// Service, raw, payment and discovery (service_commands.cpp).
DESKRUN_HANDLER(cmd_discover);
DESKRUN_HANDLER(cmd_dump);
DESKRUN_HANDLER(cmd_dump_abort);
DESKRUN_HANDLER(cmd_hex_cmd);
DESKRUN_HANDLER(cmd_reboot_dfu);
DESKRUN_HANDLER(cmd_ping);
DESKRUN_HANDLER(cmd_reboot);
DESKRUN_HANDLER(cmd_tech_reset);
DESKRUN_HANDLER(cmd_state_reset);
DESKRUN_HANDLER(cmd_speedup_serial);
DESKRUN_HANDLER(cmd_setcurrentdatetime);
DESKRUN_HANDLER(cmd_read_print_buffer);
DESKRUN_HANDLER(cmd_program_serial);
DESKRUN_HANDLER(cmd_gen_kivo_token);
DESKRUN_HANDLER(cmd_online_payment);
DESKRUN_HANDLER(cmd_online_payment_state);
DESKRUN_HANDLER(cmd_online_payment_property);

#undef DESKRUN_HANDLER

}  // namespace deskrun
