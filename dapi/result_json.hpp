#pragma once

// Writers of the result models and the document record; each returns a new JSON object with
// every key of its model in the model's order (an empty optional is written as null).

#include <boost/json/value.hpp>
#include <cstdint>
#include <string>

#include "dapi/result_models.hpp"

namespace vestra::dapi {

boost::json::value document_error_to_json(const document_error& m);
boost::json::value document_to_json(const document_record& m);
boost::json::value check_result_to_json(const check_result& m);
boost::json::value day_result_to_json(const day_result& m);
boost::json::value status_result_to_json(const status_result& m);
boost::json::value fs_status_to_json(const fs_status& m);
boost::json::value fs_end_of_life_to_json(const fs_end_of_life& m);
boost::json::value fs_version_to_json(const fs_version& m);
boost::json::value fs_ofd_exchange_status_to_json(const fs_ofd_exchange_status& m);
boost::json::value fs_km_exchange_status_to_json(const fs_km_exchange_status& m);

// Seconds since 1970-01-01 UTC as "YYYY-MM-DDTHH:MM:SS" in UTC.
std::string utc_time_text(std::int64_t seconds);

}  // namespace vestra::dapi
