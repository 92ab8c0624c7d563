#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Does, on threads of their own, what the first page otherwise waits for on the UI thread: the
// font configuration and the English texts (the first text laid out), and the keyring client's
// connection and encrypted session (the token read decides the first page), so that the read
// itself is one round trip; both start at once, beside the application object's making (the
// keyring library itself is opened first, on the calling thread). Nothing depends on them
// having finished. finish() (or the destructor) cancels what still waits on the bus and waits
// for the threads, so that they never run while the application object goes away.
class StartupPreload
{
public:
    StartupPreload();
    ~StartupPreload();
    StartupPreload(const StartupPreload &) = delete;
    StartupPreload &operator=(const StartupPreload &) = delete;

    // The application object is made: Qt's own bus connection may be made.
    void applicationReady();
    void finish();

private:
    static void *openKeyringLibrary();
    void runKeyring();
    void warmKeyring();

    std::mutex m_mutex;
    // libsecret, kept open for QtKeychain's own open; opened before the threads start.
    void *const m_library = openKeyringLibrary();
    void *m_cancellable = nullptr; // GCancellable of the keyring warm-up
    std::condition_variable m_wake;
    bool m_applicationReady = false;
    bool m_finishing = false;
    std::thread m_fontThread;
    std::thread m_keyringThread;
};
