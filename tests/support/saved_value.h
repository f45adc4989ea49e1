// One module-level record of the game's (a number, a record, an array), saved when this is made
// and put back when it goes: a fixture keeps one for each record its tests change.
#pragma once
#include <cstring>
#include <type_traits>

template <typename T>
struct saved_value {
    static_assert(std::is_trivially_copyable_v<T>);
    explicit saved_value(T& record) : record(record) { std::memcpy(&value, &record, sizeof(T)); }
    ~saved_value() { std::memcpy(&record, &value, sizeof(T)); }
    saved_value(const saved_value&) = delete;
    saved_value& operator=(const saved_value&) = delete;
    T& record;
    T value;
};
