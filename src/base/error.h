// Errors travel as values: an operation that can fail returns Result<T>,
// and an outer layer adds its context in front of the inner message.
#pragma once

#include <expected>
#if !defined(__cpp_lib_expected)
#include "base/expected_compat.h"
#endif
#include <string>
#include <string_view>
#include <utility>

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

// "context: inner", the way a wrapped error prints.
inline Error wrapError(std::string_view context, const Error& inner) {
  std::string message;
  message.reserve(context.size() + 2 + inner.message.size());
  message.append(context).append(": ").append(inner.message);
  return Error{std::move(message)};
}
