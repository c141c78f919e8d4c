/*
 * Holds each input document as a value that owns its data: nested models, item lists and texts are
 * members, so a filled model does not depend on the JSON it came from. The check, registration,
 * correction and day documents are the roots, and the smaller structures nest inside them. The
 * descriptions let generic code walk the fields by name, which makes a field's name part of the
 * accepted input. Initial values matter when an optional key is missing, since the field then
 * keeps them; for a required key they are only placeholders. The models check nothing themselves.
 */
#pragma once

// Input documents as plain structures: one per JSON object, one field per key, named as the
// key. Optional keys are optional fields; keys with a default hold it from the start. The
// description after each model lists its fields in the order the reader reads their keys
// (dapi/input_readers.hpp).

#include <boost/describe/class.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dapi/enum_texts.hpp"

namespace vestra::dapi {

using string_list = std::vector<std::string>;

// The "__meta__" object any document may carry.
struct document_meta {
    // Three states: no key, false and true. Testing the optional itself only tells whether the key
    // was there, so a stored false still tests as present.
    std::optional<bool> save_tlv;
};
// The empty parentheses are the list of base classes. A field left out of the second list still
// compiles but stays invisible to code that walks the description, so a new field must be added in
// both places.
BOOST_DESCRIBE_STRUCT(document_meta, (), (save_tlv))

struct customer_info {
    // No key is required here, so an empty object gives a customer that is present with seven
    // empty fields, which differs from a document without a customer.
    std::optional<std::string> name, inn, birthdate, citizenship, doc_type, doc_data, address;
};
BOOST_DESCRIBE_STRUCT(customer_info, (),
                      (name, inn, birthdate, citizenship, doc_type, doc_data, address))

struct payment_agent_data {
    // An empty array gives a list that is present and empty, while a missing key gives no list at
    // all.
    std::optional<string_list> payment_transfer_operator_phones;
    std::optional<std::string> payment_agent_operation;
    std::optional<string_list> payment_agent_phones;
    std::optional<string_list> payment_receiving_operator_phones;
    std::optional<std::string> payment_operator_name, payment_operator_address,
        payment_operator_inn;
};
// The generic reader recognises this type by identity and reads its fields from the enclosing
// object when a model holds it directly. Wrapped in an optional, as in an item, it is read from a
// nested object under its own key.
BOOST_DESCRIBE_STRUCT(payment_agent_data, (),
                      (payment_transfer_operator_phones, payment_agent_operation,
                       payment_agent_phones, payment_receiving_operator_phones,
                       payment_operator_name, payment_operator_address, payment_operator_inn))

struct supplier_info {
    // Unlike a check, which has only a flat list of supplier phones, an item groups phones and
    // name in one object.
    std::optional<string_list> phones;
    std::optional<std::string> name;
};
BOOST_DESCRIBE_STRUCT(supplier_info, (), (phones, name))

struct item_code {
    // Base64 texts of the marking codes.
    std::optional<string_list> codes;
};
BOOST_DESCRIBE_STRUCT(item_code, (), (codes))

struct fraction {
    // Both keys are required once a fraction is given, so these zeros do not survive a successful
    // read. Values are not range-checked on reading: a denominator of 0 in the input arrives here
    // as 0.
    std::int64_t numerator = 0;
    std::int64_t denominator = 0;
};
BOOST_DESCRIBE_STRUCT(fraction, (), (numerator, denominator))

struct industry_property {
    // Dates in the models are kept as the text received; reading does not parse them.
    std::optional<std::string> id, based_doc_date, based_doc_number, value;
};
BOOST_DESCRIBE_STRUCT(industry_property, (), (id, based_doc_date, based_doc_number, value))

struct operation_property {
    std::optional<std::string> datetime;
    std::optional<std::int64_t> id;
    std::optional<std::string> value;
};
BOOST_DESCRIBE_STRUCT(operation_property, (), (datetime, id, value))

struct additional_user_property {
    // Plain strings, because the pair is complete or the document fails: the outer key may be
    // missing, but an object with only a name throws "out of range".
    std::string name;
    std::string value;
};
BOOST_DESCRIBE_STRUCT(additional_user_property, (), (name, value))

struct check_document_item {
    // This default and the next one stay in force when the item omits the key, so later code
    // cannot tell an omitted 4 from a written one.
    std::int64_t payment_method_type = 4;
    std::int64_t payment_attribute_type = 1;
    std::optional<std::int64_t> agent_attribute_types;
    std::optional<payment_agent_data> agent_info;
    // The type is qualified because the member has the same name; unqualified, the name would
    // change its meaning inside the class, which compilers may reject.
    std::optional<dapi::supplier_info> supplier_info;
    std::optional<std::string> supplier_inn;
    std::string name;
    std::optional<std::int64_t> measurement;
    std::optional<dapi::item_code> item_code;
    std::optional<std::string> manufacturer_country_code;
    std::optional<std::string> customs_declaration_number;
    std::optional<double> vat_total_per_unit;
    // Price and quantity are required, so a 0 found here after reading was in the input. A JSON
    // integer is accepted too: 100 becomes 100.0.
    double price = 0;
    double quantity = 0;
    // Read independently of the quantity; neither value is derived from the other here.
    std::optional<dapi::fraction> fraction;
    std::optional<double> excise;
    // Stays 1 when the key is missing, whereas the two VAT amounts and the item total stay empty.
    std::int64_t vat_type = 1;
    std::optional<double> vat_total;
    std::optional<double> total;
    std::optional<dapi::industry_property> industry_property;
    std::optional<std::string> additional_attribute;
};
BOOST_DESCRIBE_STRUCT(check_document_item, (),
                      (payment_method_type, payment_attribute_type, agent_attribute_types,
                       agent_info, supplier_info, supplier_inn, name, measurement, item_code,
                       manufacturer_country_code, customs_declaration_number, vat_total_per_unit,
                       price, quantity, fraction, excise, vat_type, vat_total, total,
                       industry_property, additional_attribute))

struct check_document {
    // Read from a text through the enum's table, not from a number. The key is required, so the
    // initial value is always replaced in a successful read.
    check_document_operation_type operation_type = check_document_operation_type::in;
    std::int64_t tax_system_type = 0;
    std::optional<dapi::customer_info> customer;
    std::optional<std::string> cashier, cashier_inn, calculation_address, calculation_place,
        contact;
    // The key is required but the list may be empty: "items": [] reads without error.
    std::vector<check_document_item> items;
    // Optional amounts keep a written 0 apart from an amount that was not given.
    std::optional<double> total, total_cash, total_cashless, total_prepay, total_postpay,
        total_counter_grant;
    std::optional<double> vat1_sum, vat2_sum, vat3_sum, vat4_sum, vat5_sum, vat6_sum;
    std::optional<std::string> sender_email;
    std::optional<std::int64_t> agent_type;
    // The payment agent keys, in the check's own object.
    payment_agent_data payment_agent;
    std::optional<string_list> supplier_phones;
    std::optional<dapi::operation_property> operation_property;
    std::optional<std::string> additional_property;
    std::optional<dapi::additional_user_property> additional_user_property;
    std::optional<dapi::industry_property> industry_property;
    std::optional<std::string> automate_number;
    std::optional<document_meta> meta;  // key "__meta__"
};
// The place of payment_agent in this list matters: its seven keys are read between "agent_type"
// and "supplier_phones", which decides which error is met first.
BOOST_DESCRIBE_STRUCT(check_document, (),
                      (operation_type, tax_system_type, customer, cashier, cashier_inn,
                       calculation_address, calculation_place, contact, items, total, total_cash,
                       total_cashless, total_prepay, total_postpay, total_counter_grant, vat1_sum,
                       vat2_sum, vat3_sum, vat4_sum, vat5_sum, vat6_sum, sender_email, agent_type,
                       payment_agent, supplier_phones, operation_property, additional_property,
                       additional_user_property, industry_property, automate_number, meta))

struct registration_document {
    registration_document_type type = registration_document_type::reg_report;
    // Used as 4 when the key is missing; an explicit value replaces it without a range check.
    std::int64_t ffd_version = 4;
    std::string user_name;
    std::string user_inn;
    std::int64_t tax_systems = 0;
    std::string rnm;
    // An omitted flag is not the same as false, so code using these must decide what an empty one
    // means.
    std::optional<bool> encryption_flag, autonomous_flag, automate_flag, service_flag, bso_flag,
        internet_flag, excise_tax_flag, gambling_flag, lottery_flag, marking_flag, pawnshop_flag,
        insurance_flag;
    std::optional<std::string> automate_number;
    std::string cashier;
    std::optional<std::string> cashier_inn, calculation_address, calculation_place, fts_site,
        sender_email;
    std::string ofd_inn;
    std::optional<std::string> ofd_name;
    // One integer despite the plural name: an array such as [1] fails with "not a number".
    std::optional<std::int64_t> reason_codes;
    // These two are independent, so either may be present without the other, unlike the pair in
    // additional_user_property.
    std::optional<std::string> additional_key, additional_value;
    std::optional<document_meta> meta;  // key "__meta__"
};
BOOST_DESCRIBE_STRUCT(registration_document, (),
                      (type, ffd_version, user_name, user_inn, tax_systems, rnm, encryption_flag,
                       autonomous_flag, automate_flag, service_flag, bso_flag, internet_flag,
                       excise_tax_flag, gambling_flag, lottery_flag, marking_flag, pawnshop_flag,
                       insurance_flag, automate_number, cashier, cashier_inn, calculation_address,
                       calculation_place, fts_site, sender_email, ofd_inn, ofd_name, reason_codes,
                       additional_key, additional_value, meta))

struct correction_reason_document {
    std::string date;
    std::optional<std::string> reason_document_number;
};
BOOST_DESCRIBE_STRUCT(correction_reason_document, (), (date, reason_document_number))

struct correction_document {
    std::optional<dapi::customer_info> customer;
    std::optional<std::string> cashier, cashier_inn;
    std::int64_t correction_type = 0;
    // An integer here, while the check's field of the same name is an enum read from text; a text
    // value in a correction fails with "not a number".
    std::int64_t operation_type = 0;
    // Held directly and not as an optional, because the correction must carry this object, and the
    // object must carry its date.
    dapi::correction_reason_document correction_reason_document;
    std::optional<std::string> automate_number, calculation_address, calculation_place, contact;
    std::vector<check_document_item> items;
    // There is no overall total in this model, unlike the check, so a "total" key in a correction
    // is ignored.
    std::optional<double> total_cash, total_cashless, total_prepay, total_postpay,
        total_counter_grant;
    // The last two names match the keys "vat5Sum" and "vat6Sum" exactly; a check uses "vat5_sum"
    // and "vat6_sum". Renaming them would change which input is accepted.
    std::optional<double> vat1_sum, vat2_sum, vat3_sum, vat4_sum, vat5Sum, vat6Sum;
    std::optional<std::string> sender_email, fts_site;
    std::optional<dapi::operation_property> operation_property;
    std::optional<std::string> additional_property;
    std::optional<dapi::additional_user_property> additional_user_property;
    std::optional<dapi::industry_property> industry_property;
    std::int64_t tax_system_type = 0;
    std::optional<document_meta> meta;  // key "__meta__"
};
BOOST_DESCRIBE_STRUCT(correction_document, (),
                      (customer, cashier, cashier_inn, correction_type, operation_type,
                       correction_reason_document, automate_number, calculation_address,
                       calculation_place, contact, items, total_cash, total_cashless, total_prepay,
                       total_postpay, total_counter_grant, vat1_sum, vat2_sum, vat3_sum, vat4_sum,
                       vat5Sum, vat6Sum, sender_email, fts_site, operation_property,
                       additional_property, additional_user_property, industry_property,
                       tax_system_type, meta))

struct day_document {
    // With no required keys, an empty object is a complete day document.
    std::optional<std::string> cashier;
    std::optional<document_meta> meta;  // key "__meta__"
};
BOOST_DESCRIBE_STRUCT(day_document, (), (cashier, meta))

}  // namespace vestra::dapi
