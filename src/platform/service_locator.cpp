#include "platform/service_locator.h"

std::shared_ptr<void> ServiceLocator::instance(std::type_index type)
{
    const auto it = m_entries.find(type);
    if (it == m_entries.end())
        throw ServiceLocatorError(std::string("ServiceLocator: nothing is registered for type ") + type.name());
    Entry &entry = it->second;
    if (!entry.instance) {
        auto factory = entry.factory;
        auto created = factory();
        // The factory may itself have registered or looked up other types.
        const auto again = m_entries.find(type);
        if (again == m_entries.end())
            throw ServiceLocatorError(std::string("ServiceLocator: type was unregistered while being created: ")
                                      + type.name());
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
