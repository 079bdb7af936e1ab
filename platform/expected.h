// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A value, or the reason why there is none. It has the shape of C++23's
// std::expected (has_value, value, error, error_or, Unexpected for the
// failure), so that it can become that once Kelvo builds as C++23.

#include <QString>
#include <QtGlobal>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

template <typename E> class Unexpected {
public:
    explicit Unexpected(E error) : error_(std::move(error)) {}

    [[nodiscard]] const E& error() const& { return error_; }
    [[nodiscard]] E&& error() && { return std::move(error_); }

private:
    E error_;
};

template <typename E> Unexpected(E) -> Unexpected<E>;

// A failure of type G can stand for one of type E.
template <typename G, typename E>
concept ReasonFor = std::is_constructible_v<E, G>;

template <typename T, typename E> class [[nodiscard]] Expected {
public:
    using value_type = T;
    using error_type = E;

    // A default value, where T has one.
    Expected() : state_(std::in_place_index<0>) {}
    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <ReasonFor<E> G>
    Expected(Unexpected<G> failure) : state_(std::in_place_index<1>, std::move(failure).error())
    {
    }

    [[nodiscard]] bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    [[nodiscard]] T& value() &
    {
        Q_ASSERT(has_value());
        return std::get<0>(state_);
    }
    [[nodiscard]] const T& value() const&
    {
        Q_ASSERT(has_value());
        return std::get<0>(state_);
    }
    [[nodiscard]] T&& value() && { return std::move(value()); }
    [[nodiscard]] T& operator*() & { return value(); }
    [[nodiscard]] const T& operator*() const& { return value(); }
    [[nodiscard]] T&& operator*() && { return std::move(value()); }
    [[nodiscard]] T* operator->() { return &value(); }
    [[nodiscard]] const T* operator->() const { return &value(); }

    template <typename U> [[nodiscard]] T value_or(U&& otherwise) const&
    {
        return has_value() ? value() : T(std::forward<U>(otherwise));
    }

    [[nodiscard]] const E& error() const&
    {
        Q_ASSERT(!has_value());
        return std::get<1>(state_);
    }
    [[nodiscard]] E error_or(E otherwise) const { return has_value() ? std::move(otherwise) : error(); }

private:
    std::variant<T, E> state_;
};

// Done, or why not.
template <typename E> class [[nodiscard]] Expected<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Expected() = default;
    template <ReasonFor<E> G> Expected(Unexpected<G> failure) : error_(std::move(failure).error()) {}

    [[nodiscard]] bool has_value() const { return !error_.has_value(); }
    explicit operator bool() const { return has_value(); }

    [[nodiscard]] const E& error() const&
    {
        Q_ASSERT(!has_value());
        return *error_;
    }
    [[nodiscard]] E error_or(E otherwise) const { return has_value() ? std::move(otherwise) : error(); }

private:
    std::optional<E> error_;
};

// Kelvo's reasons are sentences for the user or for the tools that report
// them.
template <typename T = void> using Result = Expected<T, QString>;
