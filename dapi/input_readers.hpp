#pragma once

// Readers of the input documents: each takes the parsed input value, checks that it is an
// object and reads its keys in a fixed order; the first failure throws (texts in
// dapi/json_members.hpp) and no partial model is kept. Keys not named are never looked at.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "dapi/input_models.hpp"

namespace vestra::dapi {

check_document check_document_from_json(const boost::json::value& input);
registration_document registration_document_from_json(const boost::json::value& input);
correction_document correction_document_from_json(const boost::json::value& input);
day_document day_document_from_json(const boost::json::value& input);

// Readers of the nested objects, found by the member readers.
void read_model(const boost::json::object& o, customer_info& m);
void read_model(const boost::json::object& o, payment_agent_data& m);
void read_model(const boost::json::object& o, supplier_info& m);
void read_model(const boost::json::object& o, item_code& m);
void read_model(const boost::json::object& o, fraction& m);
void read_model(const boost::json::object& o, industry_property& m);
void read_model(const boost::json::object& o, operation_property& m);
void read_model(const boost::json::object& o, additional_user_property& m);
void read_model(const boost::json::object& o, document_meta& m);
void read_model(const boost::json::object& o, correction_reason_document& m);
void read_model(const boost::json::object& o, check_document_item& m);

}  // namespace vestra::dapi
