#pragma once

#include <optional>
#include <utility>

// One optional value of a companion: absent, or present with a value. For a column
// that admits NULL, T is std::optional<U> and a present value may be null.
template<class T>
class Value
{
public:
    Value() = default;
    Value(T value)
        : m_value(std::move(value))
        , m_present(true)
    {
    }
    static Value absent() { return Value(); }

    bool isPresent() const { return m_present; }
    // Only meaningful when present.
    const T &value() const { return m_value; }

    friend bool operator==(const Value &a, const Value &b)
    {
        return a.m_present == b.m_present && (!a.m_present || a.m_value == b.m_value);
    }

private:
    T m_value{};
    bool m_present = false;
};
