// Mail: the transport behind one interface, and the real one: SMTP over TLS
// from the first byte (smtps, port 465) through libcurl, logged in with the
// system's own sender account.
//
// The sender password lives in this file only: it is read from its file when
// a mail goes out, or taken out of the environment at start; it goes to curl
// as the login's password and nowhere else (no URL, no error text, no
// verbose output).
#include "platform/os/os.h"

#include "platform/base/fd.h"

#include "platform/runtime/dates.h"
#include "platform/runtime/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <random>

#include <curl/curl.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {

constexpr const char* kPasswordVariable = "TARVELON_SMTP_PASSWORD";
constexpr const char* kDefaultPort = "465";

// Character classes of ASCII itself, whatever the locale says of other bytes.
bool asciiAlnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool asciiHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

void wipe(std::string& s)
{
    if (!s.empty()) ::explicit_bzero(s.data(), s.size());
    s.clear();
}

// ---- the sender password ---------------------------------------------------------

std::mutex& secretMutex()
{
    static std::mutex m;
    return m;
}

std::string& takenSecret()
{
    static std::string s;
    return s;
}

// The first line of the password file, without its line end. The file must be
// a regular file that neither its group nor others may read or write.
bool readPasswordFile(const std::string& hostFile, std::string& password, std::string& why)
{
    const base::Fd file(hostFile, O_RDONLY | O_NOCTTY);
    const int fd = file.fd();
    if (fd < 0) {
        why = "the sender password file cannot be opened";
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "the sender password file is not a regular file";
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        why = "the sender password file may be read by others (its mode must be 0600 or 0400)";
        return false;
    }
    std::string bytes;
    char buf[512];
    bool failed = false;
    while (bytes.size() < 65536) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::explicit_bzero(buf, sizeof buf);
    if (const auto end = bytes.find_first_of("\r\n"); end != std::string::npos) {
        ::explicit_bzero(bytes.data() + end, bytes.size() - end);
        bytes.resize(end);
    }
    if (failed || bytes.empty()) {
        wipe(bytes);
        why = failed ? "the sender password file cannot be read" : "the sender password file is empty";
        return false;
    }
    password = std::move(bytes);
    return true;
}

// The password from its file when $TARVELON_SMTP_PASSWORD_FILE names one (a
// file that is refused fails the attempt: the variable does not stand in),
// else the one taken from the environment.
bool senderPassword(std::string& password, std::string& why)
{
    const std::string file = setting("SMTP_PASSWORD_FILE", "");
    if (!file.empty()) return readPasswordFile(file, password, why);
    takeMailSecret();   // a variable set after start is taken now, and leaves the environment too
    std::lock_guard<std::mutex> lock(secretMutex());
    if (takenSecret().empty()) {
        why = "no sender password configured";
        return false;
    }
    password = takenSecret();
    return true;
}

// ---- addresses and the server ---------------------------------------------------

// One plain address, local@domain: printable ASCII without blanks and without
// the characters that separate, quote, bracket or route addresses, so it can
// stand as it is in the envelope and in a header.
bool plainAddress(const std::string& a)
{
    const auto at = a.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == a.size() || a.find('@', at + 1) != std::string::npos)
        return false;
    for (unsigned char c : a)
        if (c <= 0x20 || c >= 0x7f || std::strchr("<>,;:()[]\\\"", c)) return false;
    return true;
}

// The server setting: a host name, an IPv4 address or a bracketed IPv6
// address, and optionally ":port" (465 when not given). Nothing else may ride
// into the URL (no user, path or query).
bool serverUrl(const std::string& server, std::string& url)
{
    std::string host = server, port = kDefaultPort;
    std::size_t hostEnd = std::string::npos;
    if (!server.empty() && server[0] == '[') {
        hostEnd = server.find(']');
        if (hostEnd == std::string::npos || hostEnd == 1) return false;
        for (std::size_t i = 1; i < hostEnd; ++i)
            if (!asciiHex(static_cast<unsigned char>(server[i])) && server[i] != ':' && server[i] != '.')
                return false;
        ++hostEnd;
    } else {
        hostEnd = server.find(':');
        if (hostEnd == 0) return false;
        for (std::size_t i = 0; i < std::min(hostEnd, server.size()); ++i)
            if (!asciiAlnum(static_cast<unsigned char>(server[i])) && server[i] != '.' && server[i] != '-')
                return false;
    }
    if (hostEnd < server.size()) {
        if (server[hostEnd] != ':') return false;
        port = server.substr(hostEnd + 1);
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const long n = std::strtol(port.c_str(), nullptr, 10);
        if (n < 1 || n > 65535) return false;
        host = server.substr(0, hostEnd);
    }
    if (host.empty()) return false;
    url = "smtps://" + host + ":" + port;
    return true;
}

// ---- the message ------------------------------------------------------------------

constexpr const char* kHex = "0123456789ABCDEF";

std::string hexByte(unsigned char c) { return {'=', kHex[c >> 4], kHex[c & 15]}; }

// "Tue, 15 Dec 2026 07:36:34 -0600": the program's clock in local time, with
// English names whatever the locale.
std::string dateHeader(std::time_t t)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    ::localtime_r(&t, &tm);
    long offset = tm.tm_gmtoff / 60;
    const char sign = offset < 0 ? '-' : '+';
    if (offset < 0) offset = -offset;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[tm.tm_wday % 7],
                  tm.tm_mday, months[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  sign, offset / 60, offset % 60);
    return text;
}

// A world-unique identifier: random bits and the time, at the sender's domain.
std::string messageId(const std::string& from, std::time_t t)
{
    std::random_device random;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        id += part;
    }
    return "<" + id + "." + std::to_string(static_cast<long long>(t)) + "@" + from.substr(from.find('@') + 1) + ">";
}

// The subject as it stands in the header: printable ASCII that fits one line
// as it is; anything else as "Q" encoded words of Windows-1252, folded so that
// no line passes 78 characters (blanks at either end are encoded too, as a
// reader drops them from a plain header). Line breaks become blanks.
std::string subjectHeader(std::string subject)
{
    for (char& c : subject)
        if (c == '\r' || c == '\n') c = ' ';
    bool plain = subject.size() <= 69 && subject.find("=?") == std::string::npos &&
                 (subject.empty() || (subject.front() != ' ' && subject.back() != ' '));
    for (unsigned char c : subject) plain = plain && c >= 0x20 && c < 0x7f;
    if (plain) return "Subject: " + subject;

    constexpr std::size_t kPayload = 48;   // "=?windows-1252?Q?" + 48 + "?=" fits a line with "Subject: "
    std::string header = "Subject:", word;
    auto flush = [&] {
        header += " =?windows-1252?Q?" + word + "?=";
        word.clear();
    };
    for (unsigned char c : subject) {
        std::string piece;
        if (asciiAlnum(c) || (c && std::strchr("!*+-/", c))) piece.assign(1, static_cast<char>(c));
        else if (c == ' ') piece = "_";
        else piece = hexByte(c);
        if (word.size() + piece.size() > kPayload) {
            flush();
            header += "\r\n";
        }
        word += piece;
    }
    if (!word.empty() || header == "Subject:") flush();
    return header;
}

// The body in quoted-printable: lines of at most 76 characters, the bytes of
// Windows-1252 kept as they are. Line breaks (CR LF or a lone LF) are the
// mail's line breaks; a body that does not end with one ends with a soft
// break, so the decoded body is the body given.
std::string quotedPrintable(const std::string& text)
{
    std::string out;
    std::size_t column = 0;
    auto put = [&](const std::string& piece) {
        if (column + piece.size() > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    };
    const std::size_t n = text.size();
    auto breakAt = [&](std::size_t i) {   // length of the line break at i, 0 when none
        if (i < n && text[i] == '\n') return std::size_t(1);
        if (i + 1 < n && text[i] == '\r' && text[i + 1] == '\n') return std::size_t(2);
        return std::size_t(0);
    };
    for (std::size_t i = 0; i < n;) {
        if (const std::size_t b = breakAt(i)) {
            out += "\r\n";
            column = 0;
            i += b;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool lineEnd = i + 1 == n || breakAt(i + 1) != 0;
        if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEnd))
            put(std::string(1, static_cast<char>(c)));
        else
            put(hexByte(c));
        ++i;
    }
    if (column > 0) out += "=\r\n";
    return out;
}

std::string messageText(const Mail& mail, const std::string& to)
{
    const std::time_t t = rt::now();
    std::string m;
    m += "Date: " + dateHeader(t) + "\r\n";
    m += "Message-ID: " + messageId(mail.from, t) + "\r\n";
    m += "From: " + mail.from + "\r\n";
    m += "To: " + to + "\r\n";
    m += subjectHeader(mail.subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/html; charset=windows-1252\r\n";
    m += "Content-Transfer-Encoding: quoted-printable\r\n";
    m += "\r\n";
    m += quotedPrintable(mail.html);
    return m;
}

// ---- the transfer -------------------------------------------------------------------

struct Upload {
    const std::string* text;
    std::size_t at = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* u = static_cast<Upload*>(user);
    const std::size_t n = std::min(size * count, u->text->size() - u->at);
    std::memcpy(buffer, u->text->data() + u->at, n);
    u->at += n;
    return n;
}

// A number of seconds from a setting; the default when unset or not positive.
long seconds(const char* name, long defaultValue)
{
    const long t = std::strtol(setting(name, std::to_string(defaultValue)).c_str(), nullptr, 10);
    return t > 0 ? t : defaultValue;
}

class SmtpTransport : public MailTransport {
public:
    bool send(const Mail& mail, std::string* error) override
    {
        std::string why;
        const bool sent = attempt(mail, why);
        if (error) *error = sent ? std::string() : why;
        return sent;
    }

private:
    static bool attempt(const Mail& mail, std::string& why)
    {
        const std::string to = rt::alltrim(mail.to);
        if (!plainAddress(to)) {
            why = "the recipient is not one plain address";
            return false;
        }
        if (!plainAddress(mail.from)) {
            why = mail.from.empty() ? "no sender address configured" : "the sender address is not one plain address";
            return false;
        }
        const std::string server = setting("SMTP_SERVER", "");
        std::string url;
        if (server.empty()) {
            why = "no SMTP server configured";
            return false;
        }
        if (!serverUrl(server, url)) {
            why = "the SMTP server setting is not a host name with an optional port";
            return false;
        }
        const std::string account = setting("SMTP_ACCOUNT", "");
        if (account.empty()) {
            why = "no sender account configured";
            return false;
        }
        std::string password;
        if (!senderPassword(password, why)) return false;

        const std::string text = messageText(mail, to);
        const bool sent = transfer(url, account, password, mail.from, to, text, why);
        wipe(password);
        return sent;
    }

    static bool transfer(const std::string& url, const std::string& account, const std::string& password,
                         const std::string& from, const std::string& to, const std::string& text,
                         std::string& why)
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        CURL* curl = curl_easy_init();
        if (!curl) {
            why = "SMTP: the transfer cannot be set up";
            return false;
        }
        const std::string caFile = setting("CA_FILE", "");
        const long timeout = seconds("MAIL_TIMEOUT", 60);
        const std::string envelopeFrom = "<" + from + ">";
        curl_slist* recipients = curl_slist_append(nullptr, ("<" + to + ">").c_str());
        Upload upload{&text};

        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        // TLS from the first byte and nothing else: a plain-text server gets
        // neither the login nor the message.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtps");
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_USERNAME, account.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, envelopeFrom.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
        curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // The connection (with its TLS handshake) gets the time-out, and so
        // does every answer of the server; a transfer without a byte moving
        // for as long is cut too.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, timeout);

        const CURLcode result = curl_easy_perform(curl);
        if (result != CURLE_OK) {
            long reply = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply);
            // curl's own text for the code only: the server's words are not
            // carried, so nothing it echoes can ride along.
            why = std::string("SMTP: ") + curl_easy_strerror(result);
            if (reply > 0) why += " (reply " + std::to_string(reply) + ")";
        }
        curl_easy_setopt(curl, CURLOPT_PASSWORD, "");
        curl_slist_free_all(recipients);
        curl_easy_cleanup(curl);
        return result == CURLE_OK;
    }
};

std::shared_ptr<MailTransport> realTransport() { return std::make_shared<SmtpTransport>(); }

std::shared_ptr<MailTransport>& current()
{
    static std::shared_ptr<MailTransport> t = realTransport();
    return t;
}

}  // namespace

void takeMailSecret()
{
    std::lock_guard<std::mutex> lock(secretMutex());
    char* value = std::getenv(kPasswordVariable);
    if (!value) return;
    wipe(takenSecret());
    takenSecret() = value;
    // The bytes are overwritten before the variable goes, so that not even
    // the environment the process started with (/proc/<pid>/environ) shows it.
    ::explicit_bzero(value, std::strlen(value));
    ::unsetenv(kPasswordVariable);
}

std::shared_ptr<MailTransport> setMailTransport(std::shared_ptr<MailTransport> transport)
{
    auto previous = current();
    current() = transport ? std::move(transport) : realTransport();
    return previous;
}

bool sendMail(const Mail& mail, std::string* error) { return current()->send(mail, error); }

std::string mailSender() { return setting("MAIL_FROM", ""); }

}  // namespace os
