#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

class ServiceLocatorError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Process-wide registry of services and state holders, keyed by type.
// Used from the UI thread only.
//
// A registry may have a scope: a registry of its own (the signed-in session's holders)
// that answers for the types registered nowhere here. It is held weakly, so the
// scope's types vanish from lookups the moment its owner lets it go.
class ServiceLocator
{
public:
    template<typename T>
    void registerSingleton(std::shared_ptr<T> instance)
    {
        m_entries[typeid(T)] = Entry{std::move(instance), {}};
    }

    // Created on first lookup, then kept until unregistered or reset.
    template<typename T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> factory)
    {
        m_entries[typeid(T)]
            = Entry{nullptr, [factory = std::move(factory)]() -> std::shared_ptr<void> { return factory(); }};
    }

    template<typename T>
    bool isRegistered() const
    {
        return isRegistered(typeid(T));
    }
    bool isRegistered(std::type_index type) const;

    // Fails with ServiceLocatorError when nothing registered T.
    template<typename T>
    T &get()
    {
        return *static_cast<T *>(instance(typeid(T)).get());
    }

    template<typename T>
    std::shared_ptr<T> getShared()
    {
        return std::static_pointer_cast<T>(instance(typeid(T)));
    }

    // The instance, made now if it is lazy; null when nothing registered T.
    template<typename T>
    std::shared_ptr<T> findShared()
    {
        return isRegistered<T>() ? getShared<T>() : nullptr;
    }

    // The instance when it exists already, else null: never runs a lazy factory.
    template<typename T>
    std::shared_ptr<T> madeShared() const
    {
        return std::static_pointer_cast<T>(made(typeid(T)));
    }

    template<typename T>
    void unregister()
    {
        m_entries.erase(typeid(T));
    }

    void reset()
    {
        m_entries.clear();
        m_scope.reset();
    }

    void setScope(std::weak_ptr<ServiceLocator> scope) { m_scope = std::move(scope); }

    // The instance of a type registered here or in the scope, made now if it is lazy.
    std::shared_ptr<void> getShared(std::type_index type) { return instance(type); }

    // The types registered here, not those of the scope.
    std::vector<std::type_index> registeredTypes() const;
    // The instances made so far here, not those of the scope.
    std::vector<std::shared_ptr<void>> madeInstances() const;

private:
    struct Entry {
        std::shared_ptr<void> instance;
        std::function<std::shared_ptr<void>()> factory;
    };

    std::shared_ptr<void> instance(std::type_index type);
    std::shared_ptr<void> made(std::type_index type) const;

    std::unordered_map<std::type_index, Entry> m_entries;
    std::weak_ptr<ServiceLocator> m_scope;
};

ServiceLocator &serviceLocator();
