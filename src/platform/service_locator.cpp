/*
 * Resolves services by type, first among its own entries and then, for types absent here, through
 * the scope, which may pass on to its own. A lazy entry is made on its first instance lookup, and
 * its factory may call back into the registry.
 */
#include "platform/service_locator.h"

bool ServiceLocator::isRegistered(std::type_index type) const
{
    if (m_entries.contains(type))
        return true;
    const std::shared_ptr<ServiceLocator> scope = m_scope.lock();
    return scope && scope->isRegistered(type);
}

std::vector<std::type_index> ServiceLocator::registeredTypes() const
{
    std::vector<std::type_index> types;
    for (const auto &[type, entry] : m_entries)
        types.push_back(type);
    return types;
}

std::vector<std::shared_ptr<void>> ServiceLocator::madeInstances() const
{
    std::vector<std::shared_ptr<void>> instances;
    for (const auto &[type, entry] : m_entries)
        if (entry.instance)
            instances.push_back(entry.instance);
    return instances;
}

// A lazy entry not yet made gives null here and still hides the scope's instance of that type.
std::shared_ptr<void> ServiceLocator::made(std::type_index type) const
{
    const auto it = m_entries.find(type);
    if (it != m_entries.end())
        return it->second.instance;
    const std::shared_ptr<ServiceLocator> scope = m_scope.lock();
    return scope ? scope->made(type) : nullptr;
}

std::shared_ptr<void> ServiceLocator::instance(std::type_index type)
{
    const auto it = m_entries.find(type);
    if (it == m_entries.end()) {
        // Kept while the lookup runs: a factory may end the scope's owner meanwhile.
        if (const std::shared_ptr<ServiceLocator> scope = m_scope.lock(); scope && scope->isRegistered(type))
            return scope->instance(type);
        throw ServiceLocatorError(std::string("ServiceLocator: nothing is registered for type ") + type.name());
    }
    Entry &entry = it->second;
    if (!entry.instance) {
        // Copied because the factory may unregister its own type, which would destroy the function
        // while it runs.
        auto factory = entry.factory;
        auto created = factory();
        // The factory may itself have registered or looked up other types.
        const auto again = m_entries.find(type);
        // The entry is looked up again, since the earlier reference dangles if the factory erased
        // it.
        if (again == m_entries.end())
            throw ServiceLocatorError(std::string("ServiceLocator: type was unregistered while being created: ")
                                      + type.name());
        // An instance set while the factory ran wins and the new one is dropped, so all callers
        // share one object.
        if (!again->second.instance)
            again->second.instance = std::move(created);
        return again->second.instance;
    }
    return entry.instance;
}

ServiceLocator &serviceLocator()
{
    static ServiceLocator locator;
    return locator;
}
