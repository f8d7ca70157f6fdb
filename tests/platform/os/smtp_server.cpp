/*
 * A loopback SMTP server for tests, run on a background thread that handles one connection at a
 * time and records each as an SmtpSession. The SmtpBehaviour given to the constructor picks TLS,
 * the AUTH mechanisms offered, the replies to AUTH and RCPT, and where the server goes silent.
 * Channel turns a plain or TLS socket into lines, waiting in 100 ms polls so that stop_ and the
 * idle limit are honoured. sessions() waits until no connection is open, then hands back a copy of
 * the records under the mutex they share with the server thread. The file also provides
 * CapturedOutput, which sends stdout and stderr to a temporary file, and decoders for base64,
 * quoted-printable, encoded header words and whole messages.
 */
#include "smtp_server.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace ostest {
namespace {

// Both waiting loops count this limit in 100 ms poll slices, so 120000 comes to 1200 slices.
constexpr int kIdleLimitMs = 120000;   // a client silent this long is given up

// The address's port is left at zero, so the kernel picks a free port and portOf reads it back
// afterwards; returns -1 if the socket, bind or listen fails.
int listenOn127()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Returns 0 when the address cannot be read.
int portOf(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

// Only s is upper-cased, so prefix must already be upper case: "ehlo x" matches "EHLO". A prefix
// longer than s fails.
bool startsWithNoCase(const std::string& s, const char* prefix)
{
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::toupper(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// One connection, plain or secure: lines in, text out.
class Channel {
public:
    // stop_ is a reference, so the flag must outlive the channel; the server owns it.
    Channel(int fd, SSL* ssl, const std::atomic<bool>& stop) : fd_(fd), ssl_(ssl), stop_(stop) {}

    // The next line without its line end; false when the connection ended
    // (what came before the end without a line end is still given, once).
    bool readLine(std::string& line)
    {
        for (;;) {
            // LF ends a line and a CR just before it is dropped, so CRLF and bare LF both work:
            // buffer "EHLO a\r\nMA" yields "EHLO a" and keeps "MA".
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                line = buffer_.substr(0, end);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                buffer_.erase(0, end + 1);
                return true;
            }
            if (!fill()) {
                if (buffer_.empty()) return false;
                // An unterminated tail is handed out once; the cleared buffer makes the next call
                // return false.
                line.swap(buffer_);
                buffer_.clear();
                return true;
            }
        }
    }

    void write(const std::string& text)
    {
        for (std::size_t done = 0; done < text.size();) {
            const int n = ssl_ ? SSL_write(ssl_, text.data() + done, static_cast<int>(text.size() - done))
                               : static_cast<int>(::write(fd_, text.data() + done, text.size() - done));
            // On an error or timeout the rest of the text is dropped silently; partial writes are
            // resumed from done.
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }

    // Answers nothing more: waits until the client hangs up.
    void waitForHangUp()
    {
        // Every slice counts toward the limit, even one in which data arrived. Anything read is
        // discarded, and the raw socket is read even under TLS because only the hang-up matters.
        for (int waited = 0; waited < kIdleLimitMs && !stop_; waited += 100) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) return;
        }
    }

private:
    // Appends at least one chunk to buffer_ and returns true; returns false on end of connection,
    // error, stop or idle limit. Only the slices that time out count toward the limit.
    bool fill()
    {
        char buf[4096];
        for (int waited = 0; waited < kIdleLimitMs && !stop_;) {
            // Bytes that OpenSSL has already decrypted sit inside the SSL object where poll cannot
            // see them, so the socket is polled only when none are pending.
            if (!ssl_ || SSL_pending(ssl_) == 0) {
                pollfd p{fd_, POLLIN, 0};
                const int r = ::poll(&p, 1, 100);
                if (r == 0) {
                    waited += 100;
                    continue;
                }
                if (r < 0) return false;
            }
            if (ssl_) {
                const int n = SSL_read(ssl_, buf, sizeof buf);
                if (n > 0) {
                    buffer_.append(buf, static_cast<std::size_t>(n));
                    return true;
                }
                // A TLS record may arrive in pieces; WANT_READ goes back to polling instead of
                // ending the connection.
                if (SSL_get_error(ssl_, n) == SSL_ERROR_WANT_READ) continue;
                return false;
            }
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) return false;
            buffer_.append(buf, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    }

    int fd_;
    SSL* ssl_;
    const std::atomic<bool>& stop_;
    std::string buffer_;
};

}  // namespace

// If mkostemp fails, file_ stays empty, nothing is redirected and stop() returns "". Flushing
// first sends text already buffered by stdio to the old destination.
CapturedOutput::CapturedOutput()
{
    char name[] = "/tmp/smtp-test-output-XXXXXX";
    const int fd = ::mkostemp(name, O_CLOEXEC);
    if (fd < 0) return;
    file_ = name;
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i) {
        // The saved copies of fds 1 and 2 are placed at 3 or above so they cannot take the place
        // of a standard descriptor.
        saved_[i] = ::fcntl(i + 1, F_DUPFD_CLOEXEC, 3);
        ::dup2(fd, i + 1);
    }
    ::close(fd);
}

CapturedOutput::~CapturedOutput() { stop(); }

// Restores the original stdout and stderr and returns what was written while they were redirected.
// Clearing file_ makes a second call, including the one in the destructor, return "".
std::string CapturedOutput::stop()
{
    if (file_.empty()) return "";
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i)
        if (saved_[i] >= 0) {
            ::dup2(saved_[i], i + 1);
            ::close(saved_[i]);
            saved_[i] = -1;
        }
    // The file is read only after the descriptors have been restored, so everything flushed above
    // is in it.
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ::unlink(file_.c_str());
    file_.clear();
    return text.str();
}

// Each 3 bytes become 24 bits and then four digits, with '=' for missing bytes: "Ma" gives v =
// 0x4D6100, then digits 19, 22 and 4, which is "TWE=".
std::string base64Encode(const std::string& bytes)
{
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

// Any character outside the alphabet is skipped, so '=' padding and line breaks are ignored. A
// byte is emitted whenever 8 bits have built up: "TWE=" gives 'M' after 12 bits and 'a' after 18,
// and the 2 bits left over are dropped.
std::string base64Decode(const std::string& text)
{
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (char c : text) {
        int d;
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        else if (c >= '0' && c <= '9') d = c - '0' + 52;
        else if (c == '+') d = 62;
        else if (c == '/') d = 63;
        else continue;
        v = (v << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((v >> bits) & 0xff);
        }
    }
    return out;
}

// "=" followed by CRLF is a soft break and is removed, and "=3D" gives '='. Any other '=' becomes
// the marker "<bad =>" so that a test can see it.
std::string decodeQuotedPrintable(const std::string& text)
{
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.compare(i + 1, 2, "\r\n") == 0) {
            i += 2;   // a soft line break
        } else if (i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += "<bad =>";
        }
    }
    return out;
}

// Decodes encoded words of the form "=?charset?enc?payload?=". Blanks are held back until the next
// character: they are dropped between two adjacent encoded words and kept everywhere else.
// "=?us-ascii?Q?a_b?= =?us-ascii?B?Yw==?=" gives "a bc". A charset other than the two expected
// ones adds a "<charset X>" marker, and the bytes are not converted.
std::string decodeHeader(const std::string& value)
{
    std::string out, pendingBlanks;
    bool afterWord = false;
    for (std::size_t i = 0; i < value.size();) {
        const bool word = value.compare(i, 2, "=?") == 0;
        std::size_t q1 = std::string::npos, q2 = q1, end = q1;
        if (word) {
            q1 = value.find('?', i + 2);
            q2 = q1 == std::string::npos ? q1 : value.find('?', q1 + 1);
            end = q2 == std::string::npos ? q2 : value.find("?=", q2 + 1);
        }
        // A "=?" without all three closing delimiters is taken as plain text, one character at a
        // time.
        if (end == std::string::npos) {
            const char c = value[i++];
            if (c == ' ' || c == '\t') {
                pendingBlanks += c;
                continue;
            }
            out += pendingBlanks + c;
            pendingBlanks.clear();
            afterWord = false;
            continue;
        }
        if (!afterWord) out += pendingBlanks;   // blanks between two encoded words are not text
        pendingBlanks.clear();
        const std::string charset = value.substr(i + 2, q1 - i - 2);
        // 'B' selects base64; any other letter is treated as Q, where '_' stands for a space.
        const char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(value[q1 + 1])));
        const std::string payload = value.substr(q2 + 1, end - q2 - 1);
        if (charset != "windows-1252" && charset != "us-ascii") out += "<charset " + charset + ">";
        if (encoding == 'B') {
            out += base64Decode(payload);
        } else {
            std::string underscores = payload;
            for (char& c : underscores)
                if (c == '_') c = ' ';
            out += decodeQuotedPrintable(underscores);
        }
        afterWord = true;
        i = end + 2;
    }
    return out + pendingBlanks;
}

// Headers run up to the first empty CRLF line. A line that starts with a blank is appended, blank
// included, to the previous value, and headerLines keeps every raw line. The body is decoded only
// when Content-Transfer-Encoding is exactly "quoted-printable" or "base64", in lower case.
ParsedMail parseMail(const std::string& message)
{
    ParsedMail m;
    std::size_t at = 0;
    while (at < message.size()) {
        const std::size_t end = message.find("\r\n", at);
        // Without a CRLF the header loop stops here, and the unterminated rest, at position at,
        // becomes rawBody.
        if (end == std::string::npos) break;
        const std::string line = message.substr(at, end - at);
        at = end + 2;
        if (line.empty()) break;
        m.headerLines.push_back(line);
        // A blank-led line with no header before it is kept as a header of its own.
        if ((line[0] == ' ' || line[0] == '\t') && !m.headers.empty()) {
            m.headers.back().second += line;
            continue;
        }
        const std::size_t colon = line.find(':');
        // A line with no colon becomes a name made of the whole line, with an empty value.
        std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" \t") == std::string::npos ? value.size()
                                                                             : value.find_first_not_of(" \t"));
        m.headers.emplace_back(line.substr(0, colon), value);
    }
    m.rawBody = message.substr(std::min(at, message.size()));
    const std::string encoding = m.header("Content-Transfer-Encoding");
    if (encoding == "quoted-printable") m.body = decodeQuotedPrintable(m.rawBody);
    else if (encoding == "base64") m.body = base64Decode(m.rawBody);
    else m.body = m.rawBody;
    return m;
}

namespace {
// Header names are compared letter by letter, ignoring ASCII case.
bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

// Returns the first match; a missing header and an empty one both give "", and count() tells them
// apart.
std::string ParsedMail::header(const std::string& name) const
{
    for (const auto& [n, v] : headers)
        if (sameName(n, name)) return v;
    return "";
}

int ParsedMail::count(const std::string& name) const
{
    int n = 0;
    for (const auto& h : headers) n += sameName(h.first, name);
    return n;
}

// If the TLS context, socket, bind or listen fails, the constructor returns without starting the
// thread. Ignoring SIGPIPE for the whole process turns a write to a socket the client has closed
// into an error instead of a signal that would end the test.
SmtpServer::SmtpServer(const TestCertificates& certs, SmtpBehaviour behaviour) : behaviour_(behaviour)
{
    std::signal(SIGPIPE, SIG_IGN);   // a client that hangs up must not end the test
    if (behaviour_.tls) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx || SSL_CTX_use_certificate_file(ctx, certs.certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(ctx, certs.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            if (ctx) SSL_CTX_free(ctx);
            return;
        }
        ctx_ = ctx;
    }
    listenFd_ = listenOn127();
    if (listenFd_ < 0) return;
    port_ = portOf(listenFd_);
    // The thread starts last because serve() uses listenFd_.
    thread_ = std::thread([this] { serve(); });
}

// serve() sees stop_ within one 100 ms poll, and a session in progress sees it through the Channel
// loops; the listening socket is closed only after the join.
SmtpServer::~SmtpServer()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) ::close(listenFd_);
    if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

// Waits up to waitMs for no connection to be open, then returns a copy even if the wait timed out;
// before any client has connected it returns at once.
std::vector<SmtpSession> SmtpServer::sessions(int waitMs)
{
    std::unique_lock<std::mutex> lock(m_);
    idle_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !inSession_; });
    return sessions_;
}

// Connections are served one at a time: the next accept happens only after the previous session
// has ended.
void SmtpServer::serve()
{
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        {
            std::lock_guard<std::mutex> lock(m_);
            inSession_ = true;
        }
        ++connections_;
        // The 5 s timeouts bound calls that block on the socket, such as SSL_accept during a
        // handshake, after poll has reported activity.
        timeval tv{5, 0};   // a read or write that has begun is bounded
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        session(fd);
        ::close(fd);
        // Clears the thread's OpenSSL error queue so that one session's errors cannot change how
        // SSL_get_error reports the next.
        ERR_clear_error();
        std::lock_guard<std::mutex> lock(m_);
        inSession_ = false;
        idle_.notify_all();
    }
}

// Every path ends in finish(), which frees the SSL object and appends the record under the mutex,
// so each accepted connection yields exactly one SmtpSession.
void SmtpServer::session(int fd)
{
    SmtpSession s;
    SSL* ssl = nullptr;
    auto finish = [&] {
        if (ssl) SSL_free(ssl);
        std::lock_guard<std::mutex> lock(m_);
        sessions_.push_back(std::move(s));
    };
    // Silent before any TLS handshake, so a TLS client's handshake never completes.
    if (behaviour_.silentAt == SmtpBehaviour::AtHandshake) {
        Channel(fd, nullptr, stop_).waitForHangUp();
        return finish();
    }
    if (behaviour_.tls) {
        ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
        SSL_set_fd(ssl, fd);
        // A failed handshake is recorded with secure still false.
        if (SSL_accept(ssl) != 1) return finish();
        s.secure = true;
    }
    Channel c(fd, ssl, stop_);
    if (behaviour_.silentAt == SmtpBehaviour::AtGreeting) {
        c.waitForHangUp();
        return finish();
    }
    c.write("220 smtp.test.invalid ESMTP ready\r\n");

    // Reads the answer to a "334" challenge.
    auto challenge = [&](const std::string& prompt, std::string& answer) {
        c.write("334 " + prompt + "\r\n");
        if (!c.readLine(answer)) return false;
        s.lines.push_back(answer);
        return answer != "*";
    };
    bool haveRecipient = false;
    std::string line;
    while (c.readLine(line)) {
        s.lines.push_back(line);
        if (startsWithNoCase(line, "EHLO")) {
            c.write("250-smtp.test.invalid\r\n250-AUTH " + behaviour_.mechanisms + "\r\n250 ENHANCEDSTATUSCODES\r\n");
        } else if (startsWithNoCase(line, "HELO")) {
            c.write("250 smtp.test.invalid\r\n");
        } else if (startsWithNoCase(line, "AUTH PLAIN")) {
            s.mechanism = "PLAIN";
            // Offset 11 skips "AUTH PLAIN " and keeps any initial response; an empty one leads to
            // a challenge with an empty prompt.
            std::string response = line.size() > 11 ? line.substr(11) : "";
            if (response.empty() && !challenge("", response)) {
                c.write("501 5.7.0 Authentication cancelled\r\n");
                continue;
            }
            // authorization identity NUL user NUL password
            const std::string plain = base64Decode(response);
            // The PLAIN payload is split at its two NULs, so "\0bob\0pw" gives user "bob" and
            // password "pw"; with fewer than two NULs, user and password stay empty.
            const auto first = plain.find('\0');
            const auto second = first == std::string::npos ? first : plain.find('\0', first + 1);
            if (second != std::string::npos) {
                s.user = plain.substr(first + 1, second - first - 1);
                s.password = plain.substr(second + 1);
            }
            // Credentials are recorded but never checked: behaviour_.authReply alone decides, and
            // only 235 succeeds.
            s.authenticated = behaviour_.authReply == 235;
            c.write(s.authenticated ? "235 2.7.0 Authentication successful\r\n"
                                    : std::to_string(behaviour_.authReply) + " 5.7.8 Authentication credentials invalid\r\n");
        } else if (startsWithNoCase(line, "AUTH LOGIN")) {
            s.mechanism = "LOGIN";
            std::string user = line.size() > 11 ? line.substr(11) : "", password;
            // The user name is asked for only when it did not come with the command; the password
            // is always asked for, and both prompts are fixed base64 strings.
            if ((user.empty() && !challenge("VXNlcm5hbWU6", user)) || !challenge("UGFzc3dvcmQ6", password)) {
                c.write("501 5.7.0 Authentication cancelled\r\n");
                continue;
            }
            s.user = base64Decode(user);
            s.password = base64Decode(password);
            s.authenticated = behaviour_.authReply == 235;
            c.write(s.authenticated ? "235 2.7.0 Authentication successful\r\n"
                                    : std::to_string(behaviour_.authReply) + " 5.7.8 Authentication credentials invalid\r\n");
        } else if (startsWithNoCase(line, "AUTH")) {
            c.write("504 5.5.4 Unrecognized authentication type\r\n");
        } else if (startsWithNoCase(line, "MAIL FROM:")) {
            // MAIL is refused until AUTH has succeeded.
            if (!s.authenticated) {
                c.write("530 5.7.0 Authentication required\r\n");
                continue;
            }
            // Everything after "MAIL FROM:" is kept as it is, including any space, angle brackets
            // and parameters.
            s.mailFrom = line.substr(10);
            c.write("250 2.1.0 Ok\r\n");
        } else if (startsWithNoCase(line, "RCPT TO:")) {
            // Each recipient is recorded before the reply is chosen, so rejected attempts appear
            // too.
            s.rcptTo.push_back(line.substr(8));
            if (s.mailFrom.empty()) {
                c.write("503 5.5.1 MAIL first\r\n");
            } else if (behaviour_.rcptReply == 250) {
                haveRecipient = true;
                c.write("250 2.1.5 Ok\r\n");
            } else {
                c.write(std::to_string(behaviour_.rcptReply) + " 5.1.1 Mailbox unavailable\r\n");
            }
        } else if (startsWithNoCase(line, "DATA")) {
            // DATA needs at least one accepted RCPT; only RSET clears that, so it stays set after
            // a delivery.
            if (!haveRecipient) {
                c.write("503 5.5.1 No valid recipients\r\n");
                continue;
            }
            c.write("354 End data with <CR><LF>.<CR><LF>\r\n");
            std::string data;
            bool ended = false;
            while (c.readLine(data)) {
                s.lines.push_back(data);
                if (data == ".") {
                    ended = true;
                    break;
                }
                s.dataLines.push_back(data);
                // A leading dot is removed from lines longer than one character ("..x" becomes
                // ".x"), while dataLines keeps the lines as they were sent.
                s.message += (data.size() > 1 && data[0] == '.' ? data.substr(1) : data) + "\r\n";
            }
            // A connection that ends before the "." line ends the session with delivered still
            // false.
            if (!ended) break;
            // The message has been captured but is never acknowledged.
            if (behaviour_.silentAt == SmtpBehaviour::AfterData) {
                c.waitForHangUp();
                break;
            }
            s.delivered = true;
            c.write("250 2.0.0 Ok: queued\r\n");
        } else if (startsWithNoCase(line, "RSET")) {
            s.mailFrom.clear();
            haveRecipient = false;
            c.write("250 2.0.0 Ok\r\n");
        } else if (startsWithNoCase(line, "NOOP")) {
            c.write("250 2.0.0 Ok\r\n");
        } else if (startsWithNoCase(line, "QUIT")) {
            s.quit = true;
            c.write("221 2.0.0 Bye\r\n");
            break;
        } else {
            c.write("502 5.5.2 Command not recognized\r\n");
        }
    }
    // close_notify is sent only after QUIT; on every other ending the connection is simply closed.
    if (ssl && s.quit) SSL_shutdown(ssl);
    finish();
}

}  // namespace ostest
