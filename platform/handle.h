// SPDX-FileCopyrightText: 2026 Kelvo developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one owner for every C handle Kelvo holds: descriptors, X resources,
// GLib objects, loaded libraries. A kind is a traits type:
//   using Type = ...;                       the handle as the C library gives it
//   static Type invalidValue() noexcept;    the value that owns nothing
//   static bool close(Type) noexcept;       frees it; false when that failed

#include <type_traits>
#include <utility>

// A handle that points to an object is also used through -> and *.
template <typename T>
concept PointerToObject = std::is_pointer_v<T> && std::is_object_v<std::remove_pointer_t<T>>;

template <typename Traits> class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Type value) noexcept : value_(value) {}
    ~UniqueHandle() { reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
    // Safe on itself: release() leaves nothing for reset() to close.
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        reset(other.release());
        return *this;
    }

    [[nodiscard]] Type get() const noexcept { return value_; }
    [[nodiscard]] bool isValid() const noexcept { return value_ != Traits::invalidValue(); }
    explicit operator bool() const noexcept { return isValid(); }

    Type operator->() const noexcept requires PointerToObject<Type> { return value_; }
    std::add_lvalue_reference_t<std::remove_pointer_t<Type>> operator*() const noexcept requires PointerToObject<Type>
    {
        return *value_;
    }

    // Hands the value over without closing it; the handle owns nothing after.
    [[nodiscard]] Type release() noexcept { return std::exchange(value_, Traits::invalidValue()); }
    // Takes `value`, closing what was held before.
    void reset(Type value = Traits::invalidValue()) noexcept
    {
        const Type old = std::exchange(value_, value);
        if (old != Traits::invalidValue())
            (void)Traits::close(old);
    }
    // Closes now, for callers that must know: a file written is only safe
    // once its close succeeded. True when nothing was held.
    [[nodiscard]] bool close() noexcept
    {
        const Type old = release();
        return old == Traits::invalidValue() || Traits::close(old);
    }

private:
    Type value_ = Traits::invalidValue();
};

// A pointer that one C function frees, with nothing to report.
template <typename T, auto freeFunction> struct PointerTraits {
    using Type = T*;
    static Type invalidValue() noexcept { return nullptr; }
    static bool close(Type pointer) noexcept
    {
        freeFunction(pointer);
        return true;
    }
};

// A POSIX file descriptor; close() reports ::close's answer, errno with it.
struct FdTraits {
    using Type = int;
    static Type invalidValue() noexcept { return -1; }
    static bool close(Type fd) noexcept;
};
using FileDescriptor = UniqueHandle<FdTraits>;
