// The on-line test: a name lookup of a well-known public host.
#include "platform/os/os.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace os {
namespace {

struct Lookup {
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    bool online = false;
};

// True when the name gives an address other than 0.0.0.0.
bool resolves(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0) return false;
    bool found = false;
    for (addrinfo* a = list; a && !found; a = a->ai_next) {
        if (a->ai_family == AF_INET)
            found = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr != INADDR_ANY;
        else if (a->ai_family == AF_INET6)
            found = true;
    }
    ::freeaddrinfo(list);
    return found;
}

}  // namespace

bool IsInternet()
{
    const std::string host = setting("ONLINE_HOST", "www.google.com");
    if (host.empty()) return false;
    long waitMs = std::strtol(setting("ONLINE_TIMEOUT_MS", "1500").c_str(), nullptr, 10);
    if (waitMs <= 0) waitMs = 1500;
    // A name server that does not answer must not hold the desktop: the
    // lookup runs on a thread of its own and is given up after the wait (the
    // thread ends by itself when the resolver does).
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host] {
        const bool online = resolves(host);
        std::lock_guard<std::mutex> lock(lookup->m);
        lookup->online = online;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->m);
    lookup->done.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return lookup->finished; });
    return lookup->finished && lookup->online;
}

}  // namespace os
