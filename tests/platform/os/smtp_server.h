// A small SMTP server on 127.0.0.1 for the mail tests: TLS from the first byte
// with a certificate made at test time (TestCertificates), or plain text. It
// speaks the ESMTP the mail sender needs (greeting, EHLO with AUTH PLAIN
// LOGIN, AUTH, MAIL FROM, RCPT TO, DATA, RSET, NOOP, QUIT) and records every
// line a client sends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "https_server.h"

namespace ostest {

// What one connection brought.
struct SmtpSession {
    bool secure = false;                 // the TLS handshake succeeded
    std::vector<std::string> lines;      // every line the client sent, without its CR LF
    std::string mechanism;               // of the last AUTH
    std::string user, password;          // decoded from the last AUTH
    bool authenticated = false;
    std::string mailFrom;                // what followed "MAIL FROM:"
    std::vector<std::string> rcptTo;     // what followed each "RCPT TO:"
    std::vector<std::string> dataLines;  // the DATA lines as sent (dots still doubled), without the final "."
    std::string message;                 // the message delivered: the lines with leading dots undone, each with CR LF
    bool delivered = false;              // the server took the message (250 after DATA)
    bool quit = false;
};

struct SmtpBehaviour {
    bool tls = true;          // false: a plain-text server
    int authReply = 235;      // 535 refuses every login
    int rcptReply = 250;      // 550 refuses every recipient
    std::string mechanisms = "PLAIN LOGIN";   // offered after EHLO
    // Where the server falls silent (answers nothing until the client hangs up).
    enum Silence { Never, AtHandshake, AtGreeting, AfterData } silentAt = Never;
};

class SmtpServer {
public:
    SmtpServer(const TestCertificates& certs, SmtpBehaviour behaviour = {});
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    int connections() const { return connections_; }   // accepted so far
    // The sessions so far, after the one in progress has ended (waiting at most waitMs).
    std::vector<SmtpSession> sessions(int waitMs = 5000);

private:
    void serve();
    void session(int fd);
    SmtpBehaviour behaviour_;
    void* ctx_ = nullptr;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex m_;
    std::condition_variable idle_;
    bool inSession_ = false;
    std::vector<SmtpSession> sessions_;
    std::thread thread_;
};

// What the process writes to its standard output and error while one lives
// (curl's messages included), kept in a file instead of shown.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    std::string stop();   // gives the output back to its places and returns what was written

private:
    int saved_[2] = {-1, -1};
    std::string file_;
};

// A delivered message taken apart as a mail reader would.
struct ParsedMail {
    std::vector<std::string> headerLines;                         // as they came, folded lines apart
    std::vector<std::pair<std::string, std::string>> headers;     // unfolded: name, value
    std::string rawBody;
    std::string body;   // decoded by its Content-Transfer-Encoding (quoted-printable, base64)
    // The value of the header (names without regard to case); "" when absent.
    std::string header(const std::string& name) const;
    int count(const std::string& name) const;
};
ParsedMail parseMail(const std::string& message);
// The text of a header value with its encoded words ("=?windows-1252?Q?...?=",
// "?B?") decoded to their bytes.
std::string decodeHeader(const std::string& value);
std::string decodeQuotedPrintable(const std::string& text);

// Base64 both ways, for tests that look at what went over the wire.
std::string base64Decode(const std::string& text);
std::string base64Encode(const std::string& bytes);

}  // namespace ostest
