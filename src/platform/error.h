#pragma once
// Errors are values: a lower-case message, wrapped with context as it travels up.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace zuno {

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> Fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

// "context: cause", the shape every wrapped error takes.
inline std::unexpected<Error> Fail(std::string_view context, const Error& cause) {
  return Fail(std::string(context) + ": " + cause.message);
}

}  // namespace zuno
