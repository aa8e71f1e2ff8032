#pragma once
// The outcome of an operation that can fail for a reason beside the
// behaviour's own errors (a file that cannot be read or written, a value that
// is refused): success, or one sentence saying why not. Result<T> carries
// the value of a success. The behaviour's runtime errors, which a Retry or
// Cancel answers, stay rt::RuntimeError.

#include <optional>
#include <string>
#include <utility>

namespace rt {

class [[nodiscard]] Outcome {
  public:
    static Outcome success() { return Outcome(); }
    static Outcome failure(std::string why) { return Outcome(std::move(why)); }

    bool ok() const noexcept { return ok_; }
    // The sentence of a failure; empty on success.
    const std::string& why() const noexcept { return why_; }

  private:
    Outcome() = default;
    explicit Outcome(std::string why) : ok_(false), why_(std::move(why)) {}

    bool ok_ = true;
    std::string why_;
};

// What a function returning Result<T> returns when it fails.
struct Failure {
    std::string why;
};

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : value_(std::move(value)) {}              // NOLINT: a success converts
    Result(Failure failure) : why_(std::move(failure.why)) {}  // NOLINT: so does a failure

    bool ok() const noexcept { return value_.has_value(); }
    // The sentence of a failure; empty on success.
    const std::string& why() const noexcept { return why_; }

    // The value of a success; only to be read when ok().
    const T& value() const& { return *value_; }
    T& value() & { return *value_; }
    T&& value() && { return std::move(*value_); }
    const T* operator->() const { return &*value_; }
    T* operator->() { return &*value_; }
    const T& operator*() const& { return *value_; }

    // The value, or nothing when it failed.
    std::optional<T> valueIfOk() && { return std::move(value_); }

  private:
    std::optional<T> value_;
    std::string why_;
};

}  // namespace rt
