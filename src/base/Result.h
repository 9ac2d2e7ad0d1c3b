#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace selvane {

// What went wrong, in words the user can be shown as they stand.
struct Error {
    QString message;
};

// A value, or the error that prevented it. Errors cross the core's boundary as
// values; nothing in the core throws to its callers.
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    Result(Error error) : m_state(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<T>(m_state); }
    T& value() & { return std::get<T>(m_state); }
    T&& value() && { return std::get<T>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    const QString& errorMessage() const { return std::get<Error>(m_state).message; }
    const Error& error() const { return std::get<Error>(m_state); }

private:
    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_error(std::move(error)) {}  // NOLINT(google-explicit-constructor)

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }

    const QString& errorMessage() const { return m_error->message; }
    const Error& error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

}  // namespace selvane
