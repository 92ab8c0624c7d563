#pragma once

#include "screens/auth/auth_page_context.h"

class Router;

// What a signed-out page needs, from the running application: the router
// for navigation, the shared dialogs and toasts, the profile state holder and
// the services over the registered secure storage.
AuthPageContext appAuthPageContext(Router &router);
