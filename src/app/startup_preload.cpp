#include "app/startup_preload.h"

#include <dlfcn.h>

StartupPreload::StartupPreload()
    : m_thread([] {
        // Fontconfig reads its configuration and caches once per process, at the first font
        // lookup; Qt's GUI library has it loaded already, and the call is safe from any thread.
        // It goes first as it opens no library: an open takes the loader's lock, which the
        // application object needs meanwhile for its own plug-ins.
        using FcInitFunction = int (*)();
        if (auto fcInit = reinterpret_cast<FcInitFunction>(dlsym(RTLD_DEFAULT, "FcInit")))
            fcInit();
        // QtKeychain opens libsecret (and with it GIO) when its first job starts; opened here
        // first, that job only waits for the keyring's answer. The handle is kept, so the
        // library stays loaded for QtKeychain's own open.
        dlopen("libsecret-1.so.0", RTLD_LAZY | RTLD_LOCAL);
    })
{
}

StartupPreload::~StartupPreload()
{
    finish();
}

void StartupPreload::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}
