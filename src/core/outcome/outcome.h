#pragma once

#include <optional>
#include <string>
#include <utility>

namespace xtalyx {

// A value or the reason there is none. The program's own code reports errors
// this way instead of throwing; the caller tests the outcome before use.
template <typename T, typename E = std::string> class Outcome {
  public:
    Outcome(T value) : value_(std::move(value)) {}
    static Outcome failure(E error) { return Outcome(std::move(error), 0); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    const T& operator*() const { return *value_; }
    T& operator*() { return *value_; }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }
    const E& error() const { return error_; }

  private:
    Outcome(E error, int) : error_(std::move(error)) {}
    std::optional<T> value_;
    E error_{};
};

} // namespace xtalyx
