// A value or the reason there is none: for expected failures the caller must look at (a file that
// does not parse, a request that failed).
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace engine {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  static Result Failure(std::string error) {
    Result r;
    r.error_ = std::move(error);
    return r;
  }
  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return Ok(); }
  T& Value() { assert(Ok()); return *value_; }
  const T& Value() const { assert(Ok()); return *value_; }
  T* operator->() { return &Value(); }
  const T* operator->() const { return &Value(); }
  const std::string& Error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string error_;
};

}  // namespace engine
