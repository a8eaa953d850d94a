/*
 * Converts orders and their personalisation lines between the Order struct and JSON. DecodeOrder
 * reads each member through JsonFields, and ReadLines plugs the lines check into that reader as a
 * custom field.
 */
#include "services/orders/order.h"

namespace zuno {

OrderedJson LinesToJson(const std::optional<std::vector<std::string>>& lines) {
  // An absent list becomes null while an empty list stays [], so the two remain distinct in JSON.
  return lines ? OrderedJson(*lines) : OrderedJson(nullptr);
}

std::optional<std::vector<std::string>> LinesFromJson(const Json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string> lines;
  for (const auto& line : value) {
    // One non-string element rejects the whole list: ["a", 1] gives nothing, not ["a"].
    if (!line.is_string()) return std::nullopt;
    lines.push_back(line.get<std::string>());
  }
  return lines;
}

OrderedJson ToJson(const Order& order) {
  OrderedJson j;
  j["id"] = order.ID;
  j["product_id"] = order.ProductID;
  j["customized_text"] = LinesToJson(order.CustomizedText);
  if (!order.CustomerName.empty()) j["customer_name"] = order.CustomerName;
  j["created_at"] = FormatRfc3339(order.CreatedAt);
  return j;
}

void ReadLines(JsonFields& f, const char* key, std::optional<std::vector<std::string>>& out) {
  f.Custom(key, [&](const Json& v) -> std::optional<std::string> {
    out = LinesFromJson(v);
    // The returned text is the error reported for the member; nullopt accepts it.
    if (!out) return "expected a list of strings, got " + DescribeJsonValue(v);
    return std::nullopt;
  });
}

Result<Order> DecodeOrder(const Json& doc) {
  if (!doc.is_object()) return Fail("order: expected an object, got " + DescribeJsonValue(doc));
  Order order;
  JsonFields f(doc, "order");
  f.Int64("id", order.ID);
  f.String("product_id", order.ProductID);
  ReadLines(f, "customized_text", order.CustomizedText);
  f.String("customer_name", order.CustomerName);
  f.Time("created_at", order.CreatedAt);
  // The error is checked once, after every member has been read.
  if (f.error()) return std::unexpected(*f.error());
  return order;
}

}  // namespace zuno
