#pragma once
// JSON text as the kiosk writes and reads it: <, > and & escaped on output,
// no exceptions on input, and strict typed readers for record decoders.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/error.h"
#include "platform/time_format.h"

namespace zuno {

using Json = nlohmann::json;                // one-off answers: keys sorted
using OrderedJson = nlohmann::ordered_json;  // records: keys in field order

// Serialises with <, > and & written as \u003c, \u003e, \u0026. indent < 0 is compact.
std::string ToJsonText(const Json& value, int indent = -1);
std::string ToJsonText(const OrderedJson& value, int indent = -1);

// A number as the web client and peers expect it: whole values without a
// fraction (5, not 5.0).
OrderedJson JsonNumber(double v);

// Parses a whole document; trailing garbage and invalid UTF-8 are errors.
Result<Json> ParseJson(std::string_view text);

// Reads members of one JSON object into typed fields, keeping the first type
// error. A missing member or null leaves the field as it is; a member of the
// wrong type (10.5 for an integer, a number for a string) is an error.
class JsonFields {
 public:
  // `where` names the object in error messages ("manifest", "products[2]").
  JsonFields(const Json& object, std::string where);

  void String(const char* key, std::string& out);
  void Int(const char* key, int& out);
  void Int64(const char* key, std::int64_t& out);
  void Double(const char* key, double& out);
  void Bool(const char* key, bool& out);
  // An RFC 3339 time string.
  void Time(const char* key, TimePoint& out);
  // A nested object, decoded by `decode` when present and not null.
  void Object(const char* key, const std::function<void(JsonFields&)>& decode);
  // A list; `present` is set false for a missing member or null.
  template <class T>
  void List(const char* key, std::vector<T>& out, bool& present,
            const std::function<void(JsonFields&, T&)>& decode);
  // A custom value: `parse` returns an error text for a value it refuses.
  void Custom(const char* key, const std::function<std::optional<std::string>(const Json&)>& parse);

  // Records the first error only.
  void Failed(std::string message);
  const std::optional<Error>& error() const { return error_; }
  const std::string& where() const { return where_; }

 private:
  const Json* Member(const char* key);
  void TypeError(const char* key, const char* want, const Json& got);

  const Json& object_;
  std::string where_;
  std::optional<Error> error_;
};

// Describes a JSON value's type for error messages ("number 10.5", "string").
std::string DescribeJsonValue(const Json& value);

template <class T>
void JsonFields::List(const char* key, std::vector<T>& out, bool& present,
                      const std::function<void(JsonFields&, T&)>& decode) {
  const Json* v = Member(key);
  if (!v) {
    present = false;
    return;
  }
  if (!v->is_array()) return TypeError(key, "a list", *v);
  present = true;
  out.clear();
  out.reserve(v->size());
  for (std::size_t i = 0; i < v->size() && !error_; ++i) {
    const Json& item = (*v)[i];
    std::string item_where = where_ + "." + key + "[" + std::to_string(i) + "]";
    if (!item.is_object()) {
      Failed(item_where + ": expected an object, got " + DescribeJsonValue(item));
      return;
    }
    JsonFields fields(item, item_where);
    decode(fields, out.emplace_back());
    if (fields.error()) error_ = fields.error();
  }
}

}  // namespace zuno
