// The LAN daemon of the end-to-end journeys: the in-process fake daemon of the LAN tests as a
// program. It listens on 127.0.0.1 (the port of --port, or a free one), writes "port <n>" on
// its first line, answers Ping "ok" and every Connect with success, and while the last Connect
// is not followed by a Disconnect sends "Connected" with the address of --ip on each status
// stream twice a second. It runs until it is stopped.

#include "lan/fake_daemon.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char **argv)
{
    std::string port = "0";
    std::string ip = "100.64.0.5";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--port") == 0)
            port = argv[i + 1];
        else if (std::strcmp(argv[i], "--ip") == 0)
            ip = argv[i + 1];
    }
    fakedaemon::Daemon daemon;
    const int bound = daemon.start("127.0.0.1:" + port);
    if (bound <= 0) {
        std::fprintf(stderr, "fake daemon: cannot listen on port %s\n", port.c_str());
        return 1;
    }
    std::printf("port %d\n", bound);
    std::fflush(stdout);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const bool joined = daemon.calls(fakedaemon::connect) > daemon.calls(fakedaemon::disconnect);
        daemon.push(fakedaemon::status(joined ? "Connected" : "Idle", joined ? ip : std::string()));
    }
}
