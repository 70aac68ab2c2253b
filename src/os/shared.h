// SPDX-License-Identifier: GPL-3.0-or-later
// Shared<T>: a global that several threads read and write without a lock.
//
// The program's tables and state variables are plain globals written by one
// owner at a time by convention; every element is read and written whole.
// std::atomic with relaxed ordering gives exactly that guarantee in C++ while
// keeping the code reading `vfo_freq = f;`.
#pragma once

#include <atomic>

template <typename T>
class Shared {
public:
    constexpr Shared() noexcept : v_{} {}
    constexpr Shared(T v) noexcept : v_{v} {}
    Shared(const Shared& o) noexcept : v_{o.load()} {}
    Shared& operator=(const Shared& o) noexcept
    {
        store(o.load());
        return *this;
    }
    Shared& operator=(T v) noexcept
    {
        store(v);
        return *this;
    }

    operator T() const noexcept { return load(); }
    T load() const noexcept { return v_.load(std::memory_order_relaxed); }
    void store(T v) noexcept { v_.store(v, std::memory_order_relaxed); }

    // Read-modify-write helpers for the few counters that more than one
    // thread may bump; they keep the value whole, nothing more.
    T operator++() noexcept { return v_.fetch_add(1, std::memory_order_relaxed) + 1; }
    T operator--() noexcept { return v_.fetch_sub(1, std::memory_order_relaxed) - 1; }
    T operator++(int) noexcept { return v_.fetch_add(1, std::memory_order_relaxed); }
    T operator--(int) noexcept { return v_.fetch_sub(1, std::memory_order_relaxed); }
    Shared& operator+=(T d) noexcept
    {
        v_.fetch_add(d, std::memory_order_relaxed);
        return *this;
    }
    Shared& operator-=(T d) noexcept
    {
        v_.fetch_sub(d, std::memory_order_relaxed);
        return *this;
    }
    Shared& operator|=(T d) noexcept
    {
        v_.fetch_or(d, std::memory_order_relaxed);
        return *this;
    }
    Shared& operator&=(T d) noexcept
    {
        v_.fetch_and(d, std::memory_order_relaxed);
        return *this;
    }

private:
    std::atomic<T> v_;
};
