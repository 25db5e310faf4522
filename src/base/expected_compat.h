// A minimal stand-in for std::expected, used only when the standard library
// offers none to the compiler in use. The fuzzing build compiles with clang,
// whose concepts support is too old for the standard library's <expected>;
// the regular build never includes this file.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace std {

template <class E>
class unexpected {
 public:
  constexpr explicit unexpected(const E& e) : error_(e) {}
  constexpr explicit unexpected(E&& e) : error_(std::move(e)) {}
  constexpr const E& error() const& { return error_; }
  constexpr E& error() & { return error_; }
  constexpr E&& error() && { return std::move(error_); }

 private:
  E error_;
};

template <class E>
unexpected(E) -> unexpected<E>;

// The variant's index, not its type, tells success from failure: 0 holds the value, 1 the error.
// That keeps the two apart even when T and E are the same type.
template <class T, class E>
class expected {
 public:
  using value_type = T;
  using error_type = E;

  // A default-constructed result counts as success and holds a value-initialised T.
  constexpr expected() : state_(std::in_place_index<0>) {}
  // Being implicit, this lets a function return a plain T. The constraint steps aside for expected
  // itself and for unexpected<E>; otherwise a T constructible from nearly anything could swallow a
  // copy or an error as its value.
  template <class U = T,
            class = enable_if_t<is_constructible_v<T, U&&> &&
                                !is_same_v<remove_cvref_t<U>, expected> &&
                                !is_same_v<remove_cvref_t<U>, unexpected<E>>>>
  constexpr expected(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G>
  constexpr expected(const unexpected<G>& u) : state_(std::in_place_index<1>, u.error()) {}
  template <class G>
  constexpr expected(unexpected<G>&& u) : state_(std::in_place_index<1>, std::move(u).error()) {}

  constexpr bool has_value() const { return state_.index() == 0; }
  constexpr explicit operator bool() const { return has_value(); }
  // On a failed result std::get throws std::bad_variant_access. The operators * and -> go through
  // here, so they are checked too; error() throws likewise on a success.
  constexpr T& value() & { return std::get<0>(state_); }
  constexpr const T& value() const& { return std::get<0>(state_); }
  constexpr T&& value() && { return std::get<0>(std::move(state_)); }
  constexpr T& operator*() & { return value(); }
  constexpr const T& operator*() const& { return value(); }
  constexpr T&& operator*() && { return std::move(*this).value(); }
  constexpr T* operator->() { return &value(); }
  constexpr const T* operator->() const { return &value(); }
  constexpr E& error() & { return std::get<1>(state_); }
  constexpr const E& error() const& { return std::get<1>(state_); }
  constexpr E&& error() && { return std::get<1>(std::move(state_)); }
  template <class U>
  constexpr T value_or(U&& other) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(other));
  }

 private:
  variant<T, E> state_;
};

// With no value to store, a flag carries the outcome. The error member exists even on success, so
// E must be default-constructible, and error() then returns an empty E rather than throwing.
template <class E>
class expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  constexpr expected() = default;
  template <class G>
  constexpr expected(const unexpected<G>& u) : error_(u.error()), failed_(true) {}
  template <class G>
  constexpr expected(unexpected<G>&& u) : error_(std::move(u).error()), failed_(true) {}

  constexpr bool has_value() const { return !failed_; }
  constexpr explicit operator bool() const { return has_value(); }
  // Does nothing even after a failure, so callers must test the result themselves.
  constexpr void value() const {}
  constexpr void operator*() const {}
  constexpr E& error() & { return error_; }
  constexpr const E& error() const& { return error_; }
  constexpr E&& error() && { return std::move(error_); }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace std
