// Text: a string that may be absent, shared by reference.
//
//   Text name;                    // absent (what a null string is in the settings files)
//   Text empty = "";              // present and empty: not the same as absent
//   Text level = "LevelPack_0";
//   if (level && *level == "LevelPack_0") ...
//   Text copy = level;            // the same string object: the binary encoding writes it once
//
// Settings files keep the identity of strings: a string object referenced from two places is
// written once and referenced the second time. Copying a Text shares its string object; making a
// Text from characters makes a new one. Comparison (==) is by value; IsSameObject is by identity.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace CommonTypes {

class Text {
 public:
  Text() noexcept = default;
  Text(std::nullopt_t) noexcept {}
  Text(const char* value) : value_(value ? std::make_shared<const std::string>(value) : nullptr) {}
  Text(std::string value) : value_(std::make_shared<const std::string>(std::move(value))) {}
  Text(std::string_view value) : value_(std::make_shared<const std::string>(value)) {}
  // A Text for a string object made elsewhere (the decoder makes its strings this way).
  explicit Text(std::shared_ptr<const std::string> shared) noexcept : value_(std::move(shared)) {}

  bool HasValue() const noexcept { return value_ != nullptr; }
  explicit operator bool() const noexcept { return HasValue(); }

  // Precondition: HasValue().
  const std::string& operator*() const noexcept { return *value_; }
  const std::string* operator->() const noexcept { return value_.get(); }

  // Throws std::bad_optional_access when absent.
  const std::string& Value() const {
    if (!value_) throw std::bad_optional_access();
    return *value_;
  }
  std::string ValueOr(std::string_view fallback) const {
    return value_ ? *value_ : std::string(fallback);
  }
  // Absent or "".
  bool IsNullOrEmpty() const noexcept { return !value_ || value_->empty(); }

  // True when both name the same string object (or both are absent).
  bool IsSameObject(const Text& other) const noexcept { return value_ == other.value_; }
  // The address that identifies the string object; nullptr when absent.
  const void* Identity() const noexcept { return value_.get(); }
  // No other Text shares this string object.
  bool IsOnlyReference() const noexcept { return value_.use_count() == 1; }

  friend bool operator==(const Text& a, const Text& b) noexcept {
    if (!a.value_ || !b.value_) return a.value_ == b.value_;
    return a.value_ == b.value_ || *a.value_ == *b.value_;
  }
  friend bool operator==(const Text& a, std::string_view b) noexcept { return a.value_ && *a.value_ == b; }
  friend bool operator==(const Text& a, const std::string& b) noexcept { return a.value_ && *a.value_ == b; }
  friend bool operator==(const Text& a, const char* b) noexcept {
    return b ? (a.value_ && *a.value_ == b) : !a.value_;
  }

 private:
  std::shared_ptr<const std::string> value_;
};

}  // namespace CommonTypes
