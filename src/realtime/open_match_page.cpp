/*
 * Looks up the registered page, checking registration first so that absence gives null.
 */
#include "realtime/open_match_page.h"

#include "platform/service_locator.h"

OpenMatchPage *openMatchPage()
{
    if (!serviceLocator().isRegistered<OpenMatchPage>())
        return nullptr;
    return serviceLocator().getShared<OpenMatchPage>().get();
}
