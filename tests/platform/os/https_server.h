// A small HTTPS server on 127.0.0.1 for the download tests, with a CA and a
// server certificate made at test time by the openssl command.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <thread>

namespace ostest {

// A certificate authority and a server certificate for 127.0.0.1 signed by it.
struct TestCertificates {
    std::string dir, caFile, certFile, keyFile;
    bool ok = false;
    explicit TestCertificates(const std::string& dir);
};

struct Reply {
    int status = 200;
    std::string body;
    std::string extraHeaders;      // "Name: value\r\n" lines
    long sendOnly = -1;            // send only this many body bytes, then break the connection
    bool noLength = false;         // no Content-Length: the body ends with the connection
};

class HttpsServer {
public:
    HttpsServer(const TestCertificates& certs, std::map<std::string, Reply> routes);
    ~HttpsServer();
    int port() const { return port_; }
    bool ok() const { return port_ > 0; }

private:
    void serve();
    std::map<std::string, Reply> routes_;
    void* ctx_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

}  // namespace ostest
