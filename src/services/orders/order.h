#pragma once
// A stored order and its JSON form, as it travels between the web client, the
// API and other kiosks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/json.h"
#include "platform/time_format.h"

namespace zuno {

struct Order {
  std::int64_t ID = 0;
  std::string ProductID;
  // Absent only on an order just created without lines; written as null then.
  std::optional<std::vector<std::string>> CustomizedText;
  std::string CustomerName;  // left out of JSON when empty
  TimePoint CreatedAt = ZeroTime();
};

OrderedJson ToJson(const Order& order);

// Personalisation lines as JSON: a list, or null when absent.
OrderedJson LinesToJson(const std::optional<std::vector<std::string>>& lines);
// A JSON list of strings; nothing for any other value.
std::optional<std::vector<std::string>> LinesFromJson(const Json& value);
// Reads a member holding personalisation lines; another type is an error.
void ReadLines(JsonFields& f, const char* key, std::optional<std::vector<std::string>>& out);
// Missing members leave fields empty; created_at must be RFC 3339.
Result<Order> DecodeOrder(const Json& doc);

}  // namespace zuno
