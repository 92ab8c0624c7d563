#include "app/startup_preload.h"

#include "i18n/app_locale.h"

#include <QDBusConnection>

#include <dlfcn.h>

namespace {

// The few GLib and libsecret calls the warm-up makes, looked up at run time: the program is
// not linked against libsecret (QtKeychain opens it itself).
using FcInitFunction = int (*)();
using CancellableNew = void *(*)();
// g_cancellable_cancel, g_object_unref, g_error_free and g_free.
using PointerFunction = void (*)(void *);

// libsecret's SecretSchema, as its public header lays it out.
struct SchemaAttribute {
    const char *name;
    int type;
};
struct Schema {
    const char *name;
    int flags;
    SchemaAttribute attributes[32];
    int reserved;
    void *reserved1[7];
};
using PasswordLookupSync = char *(*)(const Schema *schema, void *cancellable, void **error, ...);

template<typename F>
F symbol(void *library, const char *name)
{
    return reinterpret_cast<F>(dlsym(library, name));
}

} // namespace

StartupPreload::StartupPreload()
    : m_fontThread([] {
        // Fontconfig reads its configuration and caches once per process, at the first font
        // lookup; Qt's GUI library has it loaded already, and the call is safe from any thread.
        if (auto fcInit = symbol<FcInitFunction>(RTLD_DEFAULT, "FcInit"))
            fcInit();
        // The texts of the first page.
        prebuildBaseCatalog();
    })
    , m_keyringThread([this] { runKeyring(); })
{
}

StartupPreload::~StartupPreload()
{
    finish();
}

void *StartupPreload::openKeyringLibrary()
{
    // QtKeychain opens libsecret (and with it GIO) when its first job starts; opened here
    // first, that job finds it loaded. The handle is kept, so the library stays loaded.
    // Opened on the calling thread, before the application object loads its plug-ins: a
    // thread's open beside those loads makes them take turns, and the application object
    // comes later than the few milliseconds the open takes.
    return dlopen("libsecret-1.so.0", RTLD_LAZY | RTLD_LOCAL);
}

void StartupPreload::runKeyring()
{
    if (!m_library)
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (auto cancellableNew = symbol<CancellableNew>(m_library, "g_cancellable_new"))
            m_cancellable = cancellableNew();
        if (m_finishing)
            return;
    }
    // Not held back until the application object is made: the session takes longer than that,
    // and a token read that starts before it is ready makes a session of its own.
    warmKeyring();
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_applicationReady || m_finishing; });
        if (m_finishing)
            return;
    }
    // QtKeychain asks the session bus, through Qt's own connection, which keyring runs:
    // connected here, that question is one round trip.
    QDBusConnection::sessionBus();
}

// libsecret makes one connection to the Secret Service per process, with its encrypted session,
// at the first lookup: made here with a lookup that matches nothing, QtKeychain's first read on
// the UI thread only searches.
void StartupPreload::warmKeyring()
{
    auto lookup = symbol<PasswordLookupSync>(m_library, "secret_password_lookup_sync");
    auto errorFree = symbol<PointerFunction>(m_library, "g_error_free");
    auto textFree = symbol<PointerFunction>(m_library, "g_free");
    if (!lookup || !errorFree || !textFree)
        return;
    static const Schema warmUp{"org.tervalin.KeyringWarmUp", 0, {{"warm-up", 0}, {nullptr, 0}}, 0, {}};
    void *error = nullptr;
    // Cancelled by finish(): a Secret Service that is being started may keep it waiting.
    char *found = lookup(&warmUp, m_cancellable, &error, "warm-up", "", nullptr);
    if (found)
        textFree(found);
    if (error)
        errorFree(error);
}

void StartupPreload::applicationReady()
{
    {
        const std::lock_guard lock(m_mutex);
        m_applicationReady = true;
    }
    m_wake.notify_one();
}

void StartupPreload::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finishing = true;
        if (m_cancellable) {
            if (auto cancel = symbol<PointerFunction>(m_library, "g_cancellable_cancel"))
                cancel(m_cancellable);
        }
    }
    m_wake.notify_one();
    if (m_fontThread.joinable())
        m_fontThread.join();
    if (m_keyringThread.joinable())
        m_keyringThread.join();
    if (m_cancellable) {
        if (auto unref = symbol<PointerFunction>(m_library, "g_object_unref"))
            unref(m_cancellable);
        m_cancellable = nullptr;
    }
}
