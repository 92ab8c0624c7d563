#pragma once

#include "screens/settings/settings_context.h"

class Router;

// What a settings page needs, from the running application: the router for
// navigation, the registered profile and games state holders, the image cache,
// the services over the registered secure storage and the one sign-out.
SettingsPageContext appSettingsPageContext(Router &router);
