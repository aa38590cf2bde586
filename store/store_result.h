// The answer of a store query: a value, or the reason there is none (a text for the user).
#pragma once

#include <optional>
#include <string>
#include <utility>

template <class T>
class StoreResult {
 public:
  StoreResult(T value) : value_(std::move(value)) {}  // NOLINT: implicit, like optional
  static StoreResult Failure(std::string reason) { return StoreResult(std::move(reason), 0); }

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& reason() const { return reason_; }

 private:
  StoreResult(std::string reason, int) : reason_(std::move(reason)) {}

  std::optional<T> value_;
  std::string reason_;
};
