// A variable set for a scope: the value before comes back when the scope is
// left, also by an exception.
#pragma once

#include <utility>

namespace mirelo {

template <typename T>
class TScopedValue {
 public:
  TScopedValue(T& variable, T value) : variable_(variable), saved_(std::exchange(variable, std::move(value))) {}
  ~TScopedValue() { variable_ = std::move(saved_); }
  TScopedValue(const TScopedValue&) = delete;
  TScopedValue& operator=(const TScopedValue&) = delete;

 private:
  T& variable_;
  T saved_;
};

}  // namespace mirelo
