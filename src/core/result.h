/*
 * Carries success or failure out of a function in one object, so that `return value;` and `return
 * Error{...};` both convert to it. Callers test ok() first, then read value() or error(). Result
 * is an Outcome whose failure is an Error, read back as its message; Status is the form with no
 * value, where an empty optional means success.
 */
#pragma once
// A value or the reason there is none: the sentence for the user (Result), or
// a module's own error kind (Outcome<T, E>).

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace quesk {

struct Error {
  std::string message;
};

// T and E must differ, or the two converting constructors would have the same signature.
template <class T, class E>
class [[nodiscard]] Outcome {
 public:
  Outcome(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Outcome(E error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Throws std::bad_variant_access when a failure is held.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }

  const E& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, E> state_;
};

template <class E>
class [[nodiscard]] Outcome<void, E> {
 public:
  Outcome() = default;
  Outcome(E error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  // Call it after a failure only: on success the optional is empty.
  const E& error() const { return *error_; }

 private:
  std::optional<E> error_;
};

// Answers the failure as its sentence.
template <class T>
class [[nodiscard]] Result : public Outcome<T, Error> {
 public:
  using Outcome<T, Error>::Outcome;
  const std::string& error() const { return Outcome<T, Error>::error().message; }
};

using Status = Result<void>;

}  // namespace quesk
