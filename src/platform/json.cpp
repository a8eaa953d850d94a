/*
 * Turns JSON values into text that is safe inside a page, and reads JSON back into typed fields.
 * ToJsonText sends both JSON flavours through Dump, which serialises the value and then escapes
 * characters that matter to HTML. ParseJson turns parser exceptions into a Fail result. JsonFields
 * wraps one object: each reader goes through Member, reports through TypeError or Failed, and
 * reads nothing once the first error is kept.
 */
#include "platform/json.h"

namespace zuno {

namespace {

// Keeps JSON text safe to embed in a page: <, > and &, and the JavaScript
// line separators U+2028 and U+2029. They can only
// stand inside JSON strings, so a plain replacement keeps the document valid.
std::string EscapeHtmlChars(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      case '\xe2':
        // The UTF-8 forms of U+2028 and U+2029 are three bytes starting E2 80. The bound check
        // stops a sequence cut short at the end of the text from being read past the end.
        if (i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
          out += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
          i += 2;
          break;
        }
        [[fallthrough]];
      default: out += c;
    }
  }
  return out;
}

// The JSON type is a template parameter, so sorted and ordered documents share one path. With
// ensure_ascii false, non-ASCII text stays as raw UTF-8, which is why U+2028 and U+2029 need the
// pass above.
template <class J>
std::string Dump(const J& value, int indent) {
  // Replacing invalid UTF-8 keeps dump() from throwing on odd input.
  return EscapeHtmlChars(value.dump(indent, ' ', false, J::error_handler_t::replace));
}

}  // namespace

std::string ToJsonText(const Json& value, int indent) { return Dump(value, indent); }
std::string ToJsonText(const OrderedJson& value, int indent) { return Dump(value, indent); }

OrderedJson JsonNumber(double v) {
  // A whole value such as 5.0 becomes the integer 5. A value like 5.5 stays a double, and so does
  // any value outside the open range (-9e15, 9e15).
  if (v == static_cast<double>(static_cast<std::int64_t>(v)) && v > -9e15 && v < 9e15) {
    return static_cast<std::int64_t>(v);
  }
  return v;
}

Result<Json> ParseJson(std::string_view text) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    return Fail(std::string("invalid JSON: ") + e.what());
  }
}

std::string DescribeJsonValue(const Json& value) {
  // Numbers carry their text, so a message can read "got number 10.5". Null and any other type
  // fall to the library's type name.
  if (value.is_number()) return "number " + value.dump();
  if (value.is_string()) return "string";
  if (value.is_boolean()) return "boolean";
  if (value.is_array()) return "list";
  if (value.is_object()) return "object";
  return value.type_name();
}

JsonFields::JsonFields(const Json& object, std::string where)
    : object_(object), where_(std::move(where)) {}

const Json* JsonFields::Member(const char* key) {
  // Once an error is kept, every reader finds no member and leaves its field untouched, so
  // decoders need not check between reads.
  if (error_ || !object_.is_object()) return nullptr;
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

void JsonFields::Failed(std::string message) {
  if (!error_) error_ = Error{std::move(message)};
}

void JsonFields::TypeError(const char* key, const char* want, const Json& got) {
  Failed(where_ + "." + key + ": expected " + want + ", got " + DescribeJsonValue(got));
}

void JsonFields::String(const char* key, std::string& out) {
  const Json* v = Member(key);
  if (!v) return;
  if (!v->is_string()) return TypeError(key, "a string", *v);
  out = v->get<std::string>();
}

void JsonFields::Int64(const char* key, std::int64_t& out) {
  const Json* v = Member(key);
  if (!v) return;
  // The parser stores non-negative integers as unsigned, so 5 takes the second branch. Floats such
  // as 10.0 or 10.5, and values above INT64_MAX, are type errors.
  if (v->is_number_integer() && !v->is_number_unsigned()) {
    out = v->get<std::int64_t>();
  } else if (v->is_number_unsigned() &&
             v->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    out = static_cast<std::int64_t>(v->get<std::uint64_t>());
  } else {
    TypeError(key, "an integer", *v);
  }
}

void JsonFields::Int(const char* key, int& out) {
  // Seeding from the current value means a missing or null member leaves `out` unchanged after the
  // round trip.
  std::int64_t wide = out;
  Int64(key, wide);
  if (error_) return;
  // For example, 3000000000 passes Int64 but is refused here.
  if (wide < INT32_MIN || wide > INT32_MAX) {
    return Failed(where_ + "." + key + ": integer out of range");
  }
  out = static_cast<int>(wide);
}

void JsonFields::Double(const char* key, double& out) {
  const Json* v = Member(key);
  if (!v) return;
  if (!v->is_number()) return TypeError(key, "a number", *v);
  out = v->get<double>();
}

void JsonFields::Bool(const char* key, bool& out) {
  const Json* v = Member(key);
  if (!v) return;
  if (!v->is_boolean()) return TypeError(key, "a boolean", *v);
  out = v->get<bool>();
}

void JsonFields::Object(const char* key, const std::function<void(JsonFields&)>& decode) {
  const Json* v = Member(key);
  if (!v) return;
  if (!v->is_object()) return TypeError(key, "an object", *v);
  // Error paths grow one level per nested object. A bad "city" inside "address" of "manifest" is
  // reported as "manifest.address.city: ...".
  JsonFields fields(*v, where_ + "." + key);
  decode(fields);
  if (fields.error()) error_ = fields.error();
}

void JsonFields::Custom(const char* key,
                        const std::function<std::optional<std::string>(const Json&)>& parse) {
  const Json* v = Member(key);
  if (!v) return;
  if (auto problem = parse(*v)) Failed(where_ + "." + key + ": " + *problem);
}

void JsonFields::Time(const char* key, TimePoint& out) {
  // `out` is written only after the string parses. A non-string or a bad time leaves it unchanged
  // and records the problem under the field path.
  Custom(key, [&](const Json& v) -> std::optional<std::string> {
    if (!v.is_string()) return "expected a time, got " + DescribeJsonValue(v);
    auto t = ParseRfc3339(v.get<std::string>());
    if (!t) return t.error().message;
    out = *t;
    return std::nullopt;
  });
}

}  // namespace zuno
