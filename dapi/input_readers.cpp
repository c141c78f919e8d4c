/*
 * Fills the input models from parsed JSON, key by key. Each document function first makes sure the
 * value is an object, then reads its keys into a local model and returns it, so an exception on
 * the way leaves the caller with nothing half filled. Nested objects and arrays come back here
 * through read_value, which picks the read_model for the element type. The order of the calls
 * decides which error is reported when a document has several, because reading stops at the first.
 */
#include "dapi/input_readers.hpp"

#include "dapi/json_members.hpp"

namespace vestra::dapi {

namespace json = boost::json;

// Called through read_value when the "customer" value is an object. A key given as null is not
// treated as missing: it fails with "value is not a string".
void read_model(const json::object& o, customer_info& m) {
    read_optional(o, "name", m.name);
    read_optional(o, "inn", m.inn);
    read_optional(o, "birthdate", m.birthdate);
    read_optional(o, "citizenship", m.citizenship);
    read_optional(o, "doc_type", m.doc_type);
    read_optional(o, "doc_data", m.doc_data);
    read_optional(o, "address", m.address);
}

// The seven payment agent keys, which a check carries in its own object and an item inside
// "agent_info".
void read_model(const json::object& o, payment_agent_data& m) {
    // Writes to a list only after its whole array has been converted, so one element that is not a
    // string fails the read without a partial list.
    read_optional(o, "payment_transfer_operator_phones", m.payment_transfer_operator_phones);
    read_optional(o, "payment_agent_operation", m.payment_agent_operation);
    read_optional(o, "payment_agent_phones", m.payment_agent_phones);
    read_optional(o, "payment_receiving_operator_phones", m.payment_receiving_operator_phones);
    read_optional(o, "payment_operator_name", m.payment_operator_name);
    read_optional(o, "payment_operator_address", m.payment_operator_address);
    read_optional(o, "payment_operator_inn", m.payment_operator_inn);
}

// Takes the item's nested object; the supplier's INN is not read here but from the item itself.
void read_model(const json::object& o, supplier_info& m) {
    read_optional(o, "phones", m.phones);
    read_optional(o, "name", m.name);
}

// Keeps the texts as received: the Base64 is neither decoded nor checked at this point.
void read_model(const json::object& o, item_code& m) { read_optional(o, "codes", m.codes); }

// The numerator is already stored if the denominator then fails. That does no harm for an item's
// optional fraction, because its conversion works on a temporary which is dropped on an exception.
void read_model(const json::object& o, fraction& m) {
    read_required(o, "numerator", m.numerator);
    read_required(o, "denominator", m.denominator);
}

// Used for the document's property and for the item's, so a change to these keys affects both
// levels.
void read_model(const json::object& o, industry_property& m) {
    read_optional(o, "id", m.id);
    read_optional(o, "based_doc_date", m.based_doc_date);
    read_optional(o, "based_doc_number", m.based_doc_number);
    read_optional(o, "value", m.value);
}

void read_model(const json::object& o, operation_property& m) {
    read_optional(o, "datetime", m.datetime);
    // The only number among these keys: "5" in quotes fails, while 5 and 5.0 both give 5.
    read_optional(o, "id", m.id);
    read_optional(o, "value", m.value);
}

// Both keys are required, so an empty object under the optional outer key still fails the
// document.
void read_model(const json::object& o, additional_user_property& m) {
    read_required(o, "name", m.name);
    read_required(o, "value", m.value);
}

// Shared by the four document types. Only a JSON boolean is accepted; 0 or 1 fails with "value is
// not boolean".
void read_model(const json::object& o, document_meta& m) {
    read_optional(o, "save_tlv", m.save_tlv);
}

// The date must be present as a string, but an empty one passes because content is not examined.
void read_model(const json::object& o, correction_reason_document& m) {
    read_required(o, "date", m.date);
    read_optional(o, "reason_document_number", m.reason_document_number);
}

// Runs once for each element of "items", on a fresh item that already holds its defaults, so
// values from one item never carry over to the next.
void read_model(const json::object& o, check_document_item& m) {
    // The target is a plain integer holding 4, and a missing key leaves it untouched.
    read_optional(o, "payment_method_type", m.payment_method_type);
    read_optional(o, "payment_attribute_type", m.payment_attribute_type);
    read_optional(o, "agent_attribute_types", m.agent_attribute_types);
    // The agent keys of an item are read from this nested object; placed directly in the item they
    // would be ignored.
    read_optional(o, "agent_info", m.agent_info);
    read_optional(o, "supplier_info", m.supplier_info);
    read_optional(o, "supplier_inn", m.supplier_inn);
    // Tested after the optional keys above, so an item with a malformed "supplier_info" and no
    // name reports the supplier error.
    read_required(o, "name", m.name);
    read_optional(o, "measurement", m.measurement);
    read_optional(o, "item_code", m.item_code);
    read_optional(o, "manufacturer_country_code", m.manufacturer_country_code);
    read_optional(o, "customs_declaration_number", m.customs_declaration_number);
    read_optional(o, "vat_total_per_unit", m.vat_total_per_unit);
    read_required(o, "price", m.price);
    read_required(o, "quantity", m.quantity);
    read_optional(o, "fraction", m.fraction);
    read_optional(o, "excise", m.excise);
    // Same mechanism as the payment types: without the key the item keeps 1.
    read_optional(o, "vat_type", m.vat_type);
    read_optional(o, "vat_total", m.vat_total);
    read_optional(o, "total", m.total);
    read_optional(o, "industry_property", m.industry_property);
    read_optional(o, "additional_attribute", m.additional_attribute);
}

// The result is returned by value and its texts are copies, so the input may be destroyed
// afterwards.
check_document check_document_from_json(const json::value& input) {
    // A reference into the input, not a copy; it is only used during this call.
    const json::object& o = as_object(input);
    check_document m;
    // Goes through the overload for enums, which first demands a string and then converts it with
    // enum_from_text.
    read_required(o, "operation_type", m.operation_type);
    read_required(o, "tax_system_type", m.tax_system_type);
    read_optional(o, "customer", m.customer);
    read_optional(o, "cashier", m.cashier);
    read_optional(o, "cashier_inn", m.cashier_inn);
    read_optional(o, "calculation_address", m.calculation_address);
    read_optional(o, "calculation_place", m.calculation_place);
    read_optional(o, "contact", m.contact);
    // Elements are gathered in a separate vector and moved in at the end. With three items and a
    // missing price in the second, the third is never read and the whole check fails with "out of
    // range".
    read_required(o, "items", m.items);
    read_optional(o, "total", m.total);
    read_optional(o, "total_cash", m.total_cash);
    read_optional(o, "total_cashless", m.total_cashless);
    read_optional(o, "total_prepay", m.total_prepay);
    read_optional(o, "total_postpay", m.total_postpay);
    read_optional(o, "total_counter_grant", m.total_counter_grant);
    read_optional(o, "vat1_sum", m.vat1_sum);
    read_optional(o, "vat2_sum", m.vat2_sum);
    read_optional(o, "vat3_sum", m.vat3_sum);
    read_optional(o, "vat4_sum", m.vat4_sum);
    read_optional(o, "vat5_sum", m.vat5_sum);
    read_optional(o, "vat6_sum", m.vat6_sum);
    read_optional(o, "sender_email", m.sender_email);
    read_optional(o, "agent_type", m.agent_type);
    // Passes the check's own object instead of looking up a key. Using read_optional with a key
    // here would expect a nested object and miss the flat keys.
    read_model(o, m.payment_agent);
    read_optional(o, "supplier_phones", m.supplier_phones);
    read_optional(o, "operation_property", m.operation_property);
    read_optional(o, "additional_property", m.additional_property);
    read_optional(o, "additional_user_property", m.additional_user_property);
    read_optional(o, "industry_property", m.industry_property);
    read_optional(o, "automate_number", m.automate_number);
    // The key differs from the field's name, so it cannot be derived from the field as the others
    // can.
    read_optional(o, "__meta__", m.meta);
    return m;
}

// Seven keys are required; the others fall back to an empty optional, or to 4 for "ffd_version".
registration_document registration_document_from_json(const json::value& input) {
    const json::object& o = as_object(input);
    registration_document m;
    read_required(o, "type", m.type);
    read_optional(o, "ffd_version", m.ffd_version);
    read_required(o, "user_name", m.user_name);
    read_required(o, "user_inn", m.user_inn);
    // Required although the field starts at 0, so leaving out the key is an error and not a way to
    // ask for 0.
    read_required(o, "tax_systems", m.tax_systems);
    read_required(o, "rnm", m.rnm);
    // From here to "insurance_flag" a missing key leaves the flag empty; it is not turned into
    // false.
    read_optional(o, "encryption_flag", m.encryption_flag);
    read_optional(o, "autonomous_flag", m.autonomous_flag);
    read_optional(o, "automate_flag", m.automate_flag);
    read_optional(o, "service_flag", m.service_flag);
    read_optional(o, "bso_flag", m.bso_flag);
    read_optional(o, "internet_flag", m.internet_flag);
    read_optional(o, "excise_tax_flag", m.excise_tax_flag);
    read_optional(o, "gambling_flag", m.gambling_flag);
    read_optional(o, "lottery_flag", m.lottery_flag);
    read_optional(o, "marking_flag", m.marking_flag);
    read_optional(o, "pawnshop_flag", m.pawnshop_flag);
    read_optional(o, "insurance_flag", m.insurance_flag);
    read_optional(o, "automate_number", m.automate_number);
    read_required(o, "cashier", m.cashier);
    read_optional(o, "cashier_inn", m.cashier_inn);
    read_optional(o, "calculation_address", m.calculation_address);
    read_optional(o, "calculation_place", m.calculation_place);
    read_optional(o, "fts_site", m.fts_site);
    read_optional(o, "sender_email", m.sender_email);
    read_required(o, "ofd_inn", m.ofd_inn);
    read_optional(o, "ofd_name", m.ofd_name);
    read_optional(o, "reason_codes", m.reason_codes);
    read_optional(o, "additional_key", m.additional_key);
    read_optional(o, "additional_value", m.additional_value);
    read_optional(o, "__meta__", m.meta);
    return m;
}

// Shares the item reader with the check, so items follow the same required keys and defaults in
// both documents.
correction_document correction_document_from_json(const json::value& input) {
    const json::object& o = as_object(input);
    correction_document m;
    read_optional(o, "customer", m.customer);
    read_optional(o, "cashier", m.cashier);
    read_optional(o, "cashier_inn", m.cashier_inn);
    read_required(o, "correction_type", m.correction_type);
    // Resolves to the integer overload because of the field's type; the same key in a check
    // resolves to the enum overload.
    read_required(o, "operation_type", m.operation_type);
    // Two different gaps give the same text: a missing object and an object without "date" both
    // throw "out of range".
    read_required(o, "correction_reason_document", m.correction_reason_document);
    read_optional(o, "automate_number", m.automate_number);
    read_optional(o, "calculation_address", m.calculation_address);
    read_optional(o, "calculation_place", m.calculation_place);
    read_optional(o, "contact", m.contact);
    read_required(o, "items", m.items);
    read_optional(o, "total_cash", m.total_cash);
    read_optional(o, "total_cashless", m.total_cashless);
    read_optional(o, "total_prepay", m.total_prepay);
    read_optional(o, "total_postpay", m.total_postpay);
    read_optional(o, "total_counter_grant", m.total_counter_grant);
    read_optional(o, "vat1_sum", m.vat1_sum);
    read_optional(o, "vat2_sum", m.vat2_sum);
    read_optional(o, "vat3_sum", m.vat3_sum);
    read_optional(o, "vat4_sum", m.vat4_sum);
    // Keys are compared exactly, case included, so "vat5_sum" in a correction is ignored and the
    // field stays empty.
    read_optional(o, "vat5Sum", m.vat5Sum);
    read_optional(o, "vat6Sum", m.vat6Sum);
    read_optional(o, "sender_email", m.sender_email);
    read_optional(o, "fts_site", m.fts_site);
    read_optional(o, "operation_property", m.operation_property);
    read_optional(o, "additional_property", m.additional_property);
    read_optional(o, "additional_user_property", m.additional_user_property);
    read_optional(o, "industry_property", m.industry_property);
    // Required but read near the end, so an error in the items or the amounts is reported before a
    // missing tax system.
    read_required(o, "tax_system_type", m.tax_system_type);
    read_optional(o, "__meta__", m.meta);
    return m;
}

// The only failures possible are an input that is not an object and a present key of the wrong
// type.
day_document day_document_from_json(const json::value& input) {
    const json::object& o = as_object(input);
    day_document m;
    read_optional(o, "cashier", m.cashier);
    read_optional(o, "__meta__", m.meta);
    return m;
}

}  // namespace vestra::dapi
