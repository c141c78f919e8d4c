/*
 * Runs one JSON-RPC request and turns its outcome into a response object. The request is screened
 * for non-finite numbers, then dispatched by its method text: accessor names go to a single
 * property, the rest to the method table, with named params stored first. Each branch writes a
 * result or an error into the object that rpc_finisher holds, and exceptions become errors in the
 * outermost function. The finisher's destructor then completes that object and hands it over. A
 * separate check applies the same name rules beforehand, without running anything.
 */
#include "classic/rpc/invoke_classic_call.hpp"

#include <fmt/format.h>

#include <boost/json/object.hpp>
#include <boost/system/system_error.hpp>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "classic/classic_interface.hpp"
#include "classic/rpc/classic_rpc_tables.hpp"
#include "classic/rpc/json_finite.hpp"
#include "quillon/json_rpc_error.hpp"

namespace vestra {

namespace {

namespace json = boost::json;
using json_rpc::error;

boost::system::system_error rpc_error(error code, const std::string& what) {
    return boost::system::system_error(json_rpc::make_error_code(code), what);
}

// A response object with its "jsonrpc" member, room made for the answer and the "id".
json::object response_head(json::storage_ptr storage) {
    // Sharing the caller's storage lets the final move hand over memory; between different
    // storages it would copy.
    json::object head(3, std::move(storage));
    head.emplace("jsonrpc", "2.0");
    return head;
}

// The finishing step, run on every way out: the "id" (once the request passed the check), the
// answer handed to the caller, the written callback removed.
class rpc_finisher {
  public:
    // The answer is built in the storage of `out`, which takes it whole at the end.
    rpc_finisher(classic_interface* iface, json::value& out)
        : response(response_head(out.storage())), iface_(iface), out_(out) {}
    rpc_finisher(const rpc_finisher&) = delete;
    rpc_finisher& operator=(const rpc_finisher&) = delete;
    ~rpc_finisher() {
        // The pointer is still null when the request failed its check, so such an answer carries
        // no id. Copying the id may allocate and fail; an exception must not leave a destructor,
        // so the answer then goes out without it.
        try {
            if (request_ != nullptr) {
                if (const auto* id = request_->if_contains("id")) response["id"] = *id;
            }
        } catch (...) {
        }
        json::value answer(std::move(response));
        // A value read back from a cell is sent as JSON only when it is a number JSON can carry.
        null_non_finite(answer);
        out_ = std::move(answer);
        if (iface_ != nullptr) iface_->setWrittenCallback({});
    }
    // Keeps a pointer into the request, which must outlive the finisher.
    void request_checked(const json::object& request) { request_ = &request; }

    json::object response;

  private:
    classic_interface* iface_;
    json::value& out_;
    const json::object* request_ = nullptr;
};

void call_property(classic_interface* iface, std::string_view method, const json::object& request,
                   json::object& response) {
    const auto* row = find_classic_property(method.substr(4));
    if (row == nullptr) return json_rpc::write_rpc_error_code(response, -32601);
    if (method[0] == 'G') {
        response["result"] = row->get(iface);
        return;
    }
    // Set_ accepts [5] or {"value": 5}; two elements or another key leave this null and give
    // -32602.
    const json::value* value = nullptr;
    if (const auto* params = request.if_contains("params")) {
        if (const auto* array = params->if_array(); array != nullptr && array->size() == 1) {
            value = &array->front();
        } else if (const auto* object = params->if_object();
                   object != nullptr && object->size() == 1 && object->begin()->key() == "value") {
            value = &object->begin()->value();
        }
    }
    if (value == nullptr) return json_rpc::write_rpc_error_code(response, -32602);
    // Tested after the params, so a read-only property with bad params answers -32602 rather than
    // this error.
    if (row->set == nullptr) {
        return json_rpc::write_rpc_system_error(
            response, rpc_error(error::method_not_found,
                                fmt::format("property {} is not settable", method.substr(4))));
    }
    row->set(iface, *value);
    response["result"] = nullptr;
}

void call_with_named_params(classic_interface* iface, const classic_method_entry& method,
                            const json::object& params, json::object& response) {
    // All names are resolved before the first write, so an unknown or read-only one leaves the
    // interface unchanged.
    std::vector<std::pair<const classic_property_entry*, const json::value*>> writes;
    writes.reserve(params.size());
    for (const auto& member : params) {
        const std::string_view name(member.key().data(), member.key().size());
        const auto* row = find_classic_property(name);
        if (row == nullptr) {
            return json_rpc::write_rpc_system_error(
                response,
                rpc_error(error::invalid_params, fmt::format("unknown property {}", name)));
        }
        if (row->set == nullptr) {
            return json_rpc::write_rpc_system_error(
                response,
                rpc_error(error::invalid_params, fmt::format("property {} is not settable", name)));
        }
        writes.emplace_back(row, &member.value());
    }
    // Values are converted one by one in the order sent: if the third is of the wrong kind, the
    // first two are already stored and the method is not called.
    for (const auto& [row, value] : writes) row->set(iface, *value);

    // Names are collected only from here on, so params just stored do not show up unless the
    // method writes them too. A property written twice is answered once, with the value it has
    // after the call.
    std::set<std::string> written;
    iface->setWrittenCallback([&written](const std::string& name) { written.insert(name); });
    // The return value is dropped on this path; the result holds properties instead.
    method.call(iface);
    // The callback refers to a local set, so it goes as soon as the call ends; if the call throws,
    // the finisher removes it.
    iface->setWrittenCallback({});

    json::object result;
    for (const auto& name : written) {
        // A cell without a property row (the port path a device search writes) has no JSON
        // name to answer under: it is left out.
        if (const auto* row = find_classic_property(name)) result[name] = row->get(iface);
    }
    response["result"] = std::move(result);
}

void dispatch(classic_interface* iface, const json::value& request_value, rpc_finisher& finish) {
    json::object& response = finish.response;
    const json::object& request = json_rpc::check_rpc_request(request_value);
    finish.request_checked(request);

    const auto* method_value = request.if_contains("method");
    const auto* method_text = method_value->if_string();
    if (method_text == nullptr) throw std::invalid_argument("not a string");
    const std::string_view method(method_text->data(), method_text->size());

    // A bare Get_ or Set_ has no property name and is looked up as a method.
    if (method.size() >= 5 && (method.starts_with("Get_") || method.starts_with("Set_"))) {
        return call_property(iface, method, request, response);
    }
    const auto* row = find_classic_method(method);
    if (row == nullptr) return json_rpc::write_rpc_error_code(response, -32601);
    const auto* params = request.if_contains("params");
    // Absent, [] and {} all mean no params: the result is then the method's return number.
    if (params == nullptr || (params->is_array() && params->get_array().empty()) ||
        (params->is_object() && params->get_object().empty())) {
        response["result"] = row->call(iface);
        return;
    }
    if (const auto* array = params->if_array()) {
        (void)array;
        return json_rpc::write_rpc_system_error(
            response, rpc_error(error::invalid_params, "only named params allowed"));
    }
    if (const auto* object = params->if_object()) {
        return call_with_named_params(iface, *row, *object, response);
    }
    json_rpc::write_rpc_error_code(response, -32602);
}

// Follows the name rules of dispatch and must change with them. A name that is no accessor counts
// as reaching the device without a lookup, so an unknown method answers true.
bool request_may_reach_device(const json::value& request) {
    const auto* object = request.if_object();
    const auto* method_value = object != nullptr ? object->if_contains("method") : nullptr;
    const auto* method_text = method_value != nullptr ? method_value->if_string() : nullptr;
    if (method_text == nullptr) return false;
    const std::string_view method(method_text->data(), method_text->size());
    if (method.size() >= 5 && method.starts_with("Get_")) return false;
    if (method.size() >= 5 && method.starts_with("Set_")) {
        const auto* row = find_classic_property(method.substr(4));
        return row != nullptr && row->set_acts;
    }
    return true;
}

}  // namespace

bool may_reach_device(const json::value& message) {
    // One acting request is enough; an empty batch answers false, and an array nested in a batch
    // counts as malformed.
    if (const auto* batch = message.if_array()) {
        for (const auto& request : *batch) {
            if (request_may_reach_device(request)) return true;
        }
        return false;
    }
    return request_may_reach_device(message);
}

void invoke_classic_call(classic_interface* iface, const json::value& request,
                         json::value& response) {
    // Built outside the try block, so its destructor runs after a catch has written the error.
    rpc_finisher finish(iface, response);
    // Such a number came from a text beyond the double range: the request is refused as one
    // that does not parse, before anything of it runs.
    if (holds_non_finite(request)) return json_rpc::write_rpc_error_code(finish.response, -32700);
    // A system_error is also a std::exception, so it is caught first to keep its own code.
    try {
        dispatch(iface, request, finish);
    } catch (const boost::system::system_error& e) {
        json_rpc::write_rpc_system_error(finish.response, e);
    } catch (const std::exception& e) {
        json_rpc::write_rpc_error(finish.response, -32603, e.what());
    } catch (...) {
        json_rpc::write_rpc_error_code(finish.response, -32603);
    }
}

}  // namespace vestra
