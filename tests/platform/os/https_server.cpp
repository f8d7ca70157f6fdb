#include "https_server.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace ostest {
namespace {

// Output is discarded; true only when the command exits with 0.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

int listenOn127()
{
    // SOCK_CLOEXEC keeps the socket out of the programs that run() and the tests start.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, read back with portOf.
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int portOf(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // 0 when the address cannot be read.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

const char* reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    // Any other code gets a generic phrase.
    default: return "Status";
    }
}

}  // namespace

TestCertificates::TestCertificates(const std::string& d)
    : dir(d), caFile(d + "/ca.pem"), certFile(d + "/server.pem"), keyFile(d + "/server.key")
{
    std::filesystem::create_directories(dir);
    {
        // The inner scope closes and flushes the file before openssl reads it.
        std::ofstream ext(dir + "/server.ext");
        ext << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
               "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n";
    }
    // Quoted so a folder with blanks stays one shell word.
    const std::string q = "'" + dir + "'";
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    ok = run("openssl req -x509" + ec + " -keyout " + q + "/ca.key -out " + q + "/ca.pem -days 2"
             " -subj '/CN=Test CA' -addext basicConstraints=critical,CA:TRUE"
             " -addext keyUsage=critical,keyCertSign,cRLSign") &&
         run("openssl req" + ec + " -keyout " + q + "/server.key -out " + q + "/server.csr"
             " -subj /CN=127.0.0.1") &&
         run("openssl x509 -req -in " + q + "/server.csr -CA " + q + "/ca.pem -CAkey " + q +
             "/ca.key -CAcreateserial -out " + q + "/server.pem -days 2 -extfile " + q + "/server.ext");
}

HttpsServer::HttpsServer(const TestCertificates& certs, std::map<std::string, Reply> routes)
    : routes_(std::move(routes))
{
    std::signal(SIGPIPE, SIG_IGN);   // a client that hangs up must not end the test
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_file(ctx, certs.certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, certs.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        if (ctx) SSL_CTX_free(ctx);
        // Returns before any socket or thread exists.
        return;
    }
    ctx_ = ctx;
    listenFd_ = listenOn127();
    if (listenFd_ < 0) return;
    port_ = portOf(listenFd_);
    // Started last, because serve() reads listenFd_ and ctx_.
    thread_ = std::thread([this] { serve(); });
}

HttpsServer::~HttpsServer()
{
    stop_ = true;
    // Joining before the close keeps serve() from polling a closed descriptor; stop_ is noticed
    // within one 100 ms poll.
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

void HttpsServer::serve()
{
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The timeout brings the loop back to check stop_ even when no client comes.
        if (::poll(&p, 1, 100) <= 0) continue;
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        timeval tv{5, 0};   // every read and write of a connection is bounded
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            std::string request;
            char buf[4096];
            // Only the request head is read, stopping at the blank line or 64 KiB.
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                int n = SSL_read(ssl, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, n);
            }
            std::string path;
            // The path is the request line's second word: "GET /a.txt HTTP/1.1" gives "/a.txt".
            if (auto sp = request.find(' '); sp != std::string::npos)
                path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
            Reply r;
            if (auto it = routes_.find(path); it != routes_.end()) r = it->second;
            else r = Reply{404, "not here", "", -1};
            std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) + "\r\n" +
                               (r.noLength ? "" : "Content-Length: " + std::to_string(r.body.size()) + "\r\n") +
                               "Connection: close\r\n" + r.extraHeaders + "\r\n";
            // With sendOnly set, the body is cut while Content-Length still gives its full size: a
            // 1000-byte body with sendOnly 10 announces 1000 and sends 10.
            std::string out = head + (r.sendOnly >= 0 ? r.body.substr(0, r.sendOnly) : r.body);
            for (std::size_t done = 0; done < out.size();) {
                // SSL_write may take only part of the buffer, so the rest is sent in further
                // rounds.
                int n = SSL_write(ssl, out.data() + done, static_cast<int>(out.size() - done));
                if (n <= 0) break;
                done += n;
            }
            // A cut transfer ends without the orderly close of the secure channel.
            if (r.sendOnly < 0) SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(fd);
        // Clears errors left by this connection so they cannot show up in the next one's checks.
        ERR_clear_error();
    }
}

int closedPort()
{
    // The port is free just now; once closed, nothing listens there.
    int fd = listenOn127();
    int port = portOf(fd);
    ::close(fd);
    return port;
}

}  // namespace ostest
