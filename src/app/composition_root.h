#pragma once

#include <memory>

// Fill serviceLocator() with the state holders, the two form cubits and the long-lived
// services. Only start-up calls them, once per process, in this order: registerBlocs and
// registerCubits replace what is there; registerServices keeps a service already registered.
void registerBlocs();
void registerCubits();
void registerServices();

// What one signed-in period owns: every state holder that serves the signed-in user, each
// made at its first use (SessionParts::holders of the registered SessionLifecycle).
class ServiceLocator;
void registerSessionHolders(const std::shared_ptr<ServiceLocator> &holders);

// Drops every registration, so that the state holders and services go before the
// application object does (called on aboutToQuit).
void releaseRegistrations();
