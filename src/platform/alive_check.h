#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

// "Is this object still alive after a wait": a coroutine of an object takes an
// AliveCheck before its first co_await and looks at it after every one; once the
// object is gone it returns at once without touching it.
//
//     const AliveCheck alive(this);       // a QObject
//     const AliveCheck alive(m_lifetime); // any other object, through a Lifetime member
//     co_await something();
//     if (!alive)
//         co_return;
//
// Both are checked on the owner's thread only.

// The lifetime of an object that is not a QObject: a member, ended with its owner.
// A copied or moved-to owner has a lifetime of its own.
class Lifetime
{
public:
    Lifetime() = default;
    Lifetime(const Lifetime &) {}
    Lifetime &operator=(const Lifetime &) { return *this; }

private:
    friend class AliveCheck;
    std::shared_ptr<int> m_token = std::make_shared<int>(0);
};

class AliveCheck
{
public:
    explicit AliveCheck(const QObject *object)
        : m_object(object)
        , m_isObject(true)
    {
    }
    explicit AliveCheck(const Lifetime &lifetime)
        : m_token(lifetime.m_token)
    {
    }

    explicit operator bool() const { return m_isObject ? !m_object.isNull() : !m_token.expired(); }

private:
    QPointer<const QObject> m_object;
    std::weak_ptr<int> m_token;
    bool m_isObject = false;
};
