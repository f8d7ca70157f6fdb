// The real mail transport against a local SMTP server: TLS from the first
// byte, the login, the envelope, the message as a mail reader sees it, and
// every way an attempt fails without the password showing anywhere.
#include "platform/os/os.h"
#include "platform/runtime/text.h"

#include "smtp_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using rt::W;

namespace {

// The login name; the server is expected to receive it as the SMTP user.
const std::string kAccount = "cuenta.envios@correo.test";
const std::string kFrom = "no-responder@avisos.test";
const std::string kMarker = "Mk7#Qz!pL2vX9@wR4tYs";   // the sender password: 20 characters

// One sendMail outcome: the result, its error text, and everything the process wrote while
// sending.
struct Attempt {
    bool sent = false;
    std::string error, output;
};

class OsMail : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own temporary folder with a freshly made CA and server certificate.
        char tmpl[] = "/tmp/os_mail_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        top = tmpl;
        certs = std::make_unique<ostest::TestCertificates>(top + "/certs");
        ASSERT_TRUE(certs->ok);
        // A null transport puts the real one back, so every test starts on it whatever an earlier
        // test installed.
        os::setMailTransport(nullptr);
        // Leaving these unset makes the password come from TARVELON_SMTP_PASSWORD and the timeout
        // take its default.
        for (const char* v : {"TARVELON_SMTP_PASSWORD_FILE", "TARVELON_MAIL_TIMEOUT"}) unsetenv(v);
        setenv("TARVELON_SMTP_ACCOUNT", kAccount.c_str(), 1);
        setenv("TARVELON_MAIL_FROM", kFrom.c_str(), 1);
        setenv("TARVELON_CA_FILE", certs->caFile.c_str(), 1);
        setenv("TARVELON_SMTP_PASSWORD", kMarker.c_str(), 1);
    }
    void TearDown() override
    {
        // The server goes first, before the folder holding its certificates is removed.
        server.reset();
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    void serve(ostest::SmtpBehaviour b = {}, const ostest::TestCertificates* with = nullptr)
    {
        // "with" lets a test present a certificate from another CA; the server's address then
        // becomes the configured SMTP server.
        server = std::make_unique<ostest::SmtpServer>(with ? *with : *certs, b);
        ASSERT_TRUE(server->ok());
        setenv("TARVELON_SMTP_SERVER", server->address().c_str(), 1);
    }
    // Sends through the real transport with everything the process writes
    // kept aside, and checks that the password is neither there nor in the
    // error text, in any form that would go over the wire.
    Attempt send(const os::Mail& mail)
    {
        Attempt a;
        ostest::CapturedOutput capture;
        a.sent = os::sendMail(mail, &a.error);
        a.output = capture.stop();
        // Three forms are checked: the password as is, in Base64, and the Base64 PLAIN login blob
        // of a NUL byte, the account, a NUL byte and the password.
        for (const std::string& secret :
             {kMarker, ostest::base64Encode(kMarker), ostest::base64Encode(std::string(1, '\0') + kAccount + '\0' + kMarker)}) {
            EXPECT_EQ(a.output.find(secret), std::string::npos) << "the password shows in the output";
            EXPECT_EQ(a.error.find(secret), std::string::npos) << "the password shows in the error";
        }
        if (!a.sent) {
            // Every failure must carry an error text.
            EXPECT_FALSE(a.error.empty());
        }
        return a;
    }
    static os::Mail mail(const std::string& to = "destino@empresa.test", const std::string& subject = "Aviso",
                         const std::string& html = "<p>Hola</p>")
    {
        // The From comes from os::mailSender() when the mail is built, that is from
        // TARVELON_MAIL_FROM at that moment.
        return os::Mail{os::mailSender(), to, subject, html};
    }
    // No session logged in or took a message.
    void expectNothingDelivered(const std::vector<ostest::SmtpSession>& sessions)
    {
        for (const auto& s : sessions) {
            EXPECT_TRUE(s.message.empty());
            EXPECT_FALSE(s.delivered);
            for (const auto& l : s.lines)
                for (const char* verb : {"AUTH", "MAIL", "RCPT", "DATA"})
                    EXPECT_NE(l.rfind(verb, 0), 0u) << "the client sent " << verb;
        }
    }

    std::string top;
    std::unique_ptr<ostest::TestCertificates> certs;
    std::unique_ptr<ostest::SmtpServer> server;
};

std::string repeatPattern(std::size_t n)
{
    std::string s;
    // The letters cycle a to z until the size is reached: n = 28 gives
    // "abcdefghijklmnopqrstuvwxyzab".
    for (std::size_t i = 0; s.size() < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

}  // namespace

TEST_F(OsMail, DeliversTheLoginTheEnvelopeTheHeadersAndTheBodyOverTls)
{
    serve();
    const std::string longLine = repeatPattern(2000);
    // The body holds a lone ".", "..", ".x" and a 2000-character line, which exercise dot doubling
    // and the splitting of long lines.
    const std::string body = "<html><body>\r\n<p>" + W("Contraseña: año, niño, ¿ñ?") + "</p>\r\n.\r\n" + longLine +
                             "\r\n..\r\n.x\r\n</body></html>\r\n";
    const std::string subject = W("Datos del administrador de Tarvelon (contraseña)");
    // The recipient is given with blanks around it, which must be trimmed in both the envelope and
    // the To header.
    const Attempt a = send(mail(" a@b.mx ", subject, body));
    ASSERT_TRUE(a.sent) << a.error;

    const auto sessions = server->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto& s = sessions[0];
    EXPECT_TRUE(s.secure);
    EXPECT_EQ(s.user, kAccount);
    // EXPECT_TRUE on == rather than EXPECT_EQ keeps a failure message from printing the password.
    EXPECT_TRUE(s.password == kMarker) << "the server got another password";
    EXPECT_EQ(s.mailFrom, "<" + kFrom + ">");
    EXPECT_EQ(s.rcptTo, std::vector<std::string>{"<a@b.mx>"});
    EXPECT_TRUE(s.delivered);
    EXPECT_TRUE(s.quit);

    const ostest::ParsedMail m = ostest::parseMail(s.message);
    EXPECT_EQ(m.header("From"), kFrom);
    EXPECT_EQ(m.header("To"), "a@b.mx");
    EXPECT_EQ(ostest::decodeHeader(m.header("Subject")), subject);
    EXPECT_EQ(m.header("MIME-Version"), "1.0");
    EXPECT_EQ(m.header("Content-Type"), "text/html; charset=windows-1252");
    EXPECT_EQ(m.header("Content-Transfer-Encoding"), "quoted-printable");
    EXPECT_TRUE(std::regex_match(m.header("Date"),
                                 std::regex(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), [1-9][0-9]? )"
                                            R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) 20[0-9]{2} )"
                                            R"([0-2][0-9]:[0-5][0-9]:[0-6][0-9] [+-][0-9]{4})")))
        << m.header("Date");
    // The Message-ID is 32 hex digits, a dot and digits, at the domain of the From address.
    EXPECT_TRUE(std::regex_match(m.header("Message-ID"), std::regex(R"(<[0-9a-f]{32}\.[0-9]+@avisos\.test>)")))
        << m.header("Message-ID");
    for (const char* name : {"From", "To", "Subject", "Date", "Message-ID", "MIME-Version", "Content-Type"})
        EXPECT_EQ(m.count(name), 1) << name;
    // No read receipt is asked for.
    for (const char* name : {"Disposition-Notification-To", "Return-Receipt-To", "X-Confirm-Reading-To"})
        EXPECT_EQ(m.count(name), 0) << name;
    // The body must decode back byte for byte, CRLFs and dot lines included.
    EXPECT_TRUE(m.body == body) << "the decoded body differs";

    // On the wire: 7-bit lines of at most 76 characters, and the lines of
    // the body that begin with a dot doubled by the client.
    for (const auto& l : s.dataLines) {
        EXPECT_LE(l.size(), 78u);
        for (unsigned char c : l) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << l;
    }
    const auto lines = [&](const std::string& text) { return std::count(s.dataLines.begin(), s.dataLines.end(), text); };
    // By the SMTP rule, body lines that start with a dot are sent with one more dot, so a line
    // holding only "." never appears and cannot end DATA early.
    EXPECT_EQ(lines(".."), 1);     // the lone "."
    EXPECT_EQ(lines("..."), 1);    // ".."
    EXPECT_EQ(lines("..x"), 1);
    EXPECT_EQ(lines("."), 0);
}

TEST_F(OsMail, BodiesAndSubjectsArriveAsGiven)
{
    serve();
    std::string everyByte;
    // Every byte value except CR and LF, so that line-break handling is kept out of this case.
    for (int c = 0; c < 256; ++c)
        if (c != '\r' && c != '\n') everyByte += static_cast<char>(c);
    struct Case {
        std::string subject, body;
        std::string decodedSubject, decodedBody;   // "" : as given
        bool plainSubject;                         // the header holds the subject as it is
    };
    // The cases include the empty body, lone dots, bare LF turned into CRLF, a lone CR kept,
    // trailing blanks, long runs of "=" and blanks, a CRLF in the subject that becomes two blanks,
    // a subject that only looks encoded, and a 69-character ASCII subject that stays plain next to
    // a 70-character one that does not.
    const std::vector<Case> cases = {
        {"Aviso", "", "", "", true},
        {"Aviso", ".", "", "", true},
        {"Aviso", ".\r\n", "", "", true},
        {"Aviso", "a\r\n.", "", "", true},
        {"Aviso", "uno\ndos\n", "", "uno\r\ndos\r\n", true},
        {"Aviso", "blancos al final   \r\ntab\t\r\n= igual =3D\r\n", "", "", true},
        {"Aviso", "retorno\rsolo", "", "", true},
        {"Aviso", everyByte, "", "", true},
        {"Aviso", std::string(3000, '=') + "\r\n" + std::string(1000, ' ') + "x", "", "", true},
        {W("Nómina ñ"), "x", "", "", false},
        {"dos\r\nrenglones", "x", "dos  renglones", "", true},
        {"parece =?codificado?=", "x", "", "", false},
        {W("Ñ") + repeatPattern(200), "x", "", "", false},
        {repeatPattern(69), "x", "", "", true},
        {repeatPattern(70), "x", "", "", false},
        {"  blancos  alrededor  ", "x", "", "", false},
        {std::string(60, ' ') + everyByte, "x", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject.substr(0, 40) + " / " + c.body.substr(0, 40));
        ASSERT_TRUE(send(mail("destino@empresa.test", c.subject, c.body)).sent);
        const auto sessions = server->sessions();
        ASSERT_FALSE(sessions.empty());
        const auto m = ostest::parseMail(sessions.back().message);
        EXPECT_EQ(ostest::decodeHeader(m.header("Subject")), c.decodedSubject.empty() ? c.subject : c.decodedSubject);
        // plainSubject states whether the raw header already equals the expected subject, meaning
        // no encoding was applied.
        EXPECT_EQ(m.header("Subject") == (c.decodedSubject.empty() ? c.subject : c.decodedSubject), c.plainSubject);
        EXPECT_TRUE(m.body == (c.decodedBody.empty() ? c.body : c.decodedBody))
            << "decoded body: " << m.body.substr(0, 200);
        for (const auto& l : m.headerLines) EXPECT_LE(l.size(), 78u) << l;
        // On the wire: lines of at most 78 characters, printable ASCII or tabs.
        for (const auto& l : sessions.back().dataLines) {
            EXPECT_LE(l.size(), 78u) << l;
            // Tabs are accepted here, unlike in the first test.
            for (unsigned char ch : l) EXPECT_TRUE((ch >= 0x20 && ch < 0x7f) || ch == '\t') << int(ch);
        }
    }
}

TEST_F(OsMail, LogsInWithWhicheverMechanismTheServerOffers)
{
    for (const char* offered : {"PLAIN LOGIN", "LOGIN", "PLAIN"}) {
        SCOPED_TRACE(offered);
        ostest::SmtpBehaviour b;
        b.mechanisms = offered;
        serve(b);
        ASSERT_TRUE(send(mail()).sent);
        const auto sessions = server->sessions();
        ASSERT_EQ(sessions.size(), 1u);
        // The mechanism used must be one of those offered.
        EXPECT_NE(std::string(offered).find(sessions[0].mechanism), std::string::npos);
        EXPECT_EQ(sessions[0].user, kAccount);
        EXPECT_TRUE(sessions[0].password == kMarker) << "the server got another password";
        EXPECT_TRUE(sessions[0].delivered);
    }
}

TEST_F(OsMail, AnUntrustedCertificateGetsNoLoginAndNoMessage)
{
    ostest::TestCertificates other(top + "/other");
    ASSERT_TRUE(other.ok);
    struct Case {
        const char* what;
        bool otherCa;          // the server's certificate comes from a CA the client does not know
        const char* host;      // the name the client connects to
        bool withCaFile;
    };
    // Three refusals: a certificate from an unknown CA, a host name the certificate does not
    // cover, and no CA file, which leaves only the system store.
    for (const Case c : {Case{"another CA", true, "127.0.0.1", true},
                         Case{"another host name", false, "localhost", true},
                         Case{"only the system store", false, "127.0.0.1", false}}) {
        SCOPED_TRACE(c.what);
        serve({}, c.otherCa ? &other : nullptr);
        // The address is rebuilt with the case's host name on the same port.
        setenv("TARVELON_SMTP_SERVER", (std::string(c.host) + ":" + std::to_string(server->port())).c_str(), 1);
        if (c.withCaFile) setenv("TARVELON_CA_FILE", certs->caFile.c_str(), 1);
        else unsetenv("TARVELON_CA_FILE");
        EXPECT_FALSE(send(mail()).sent);
        const auto sessions = server->sessions();
        EXPECT_GE(server->connections(), 1);   // it was tried, and refused
        // No command line was recorded, so the attempt stopped at TLS before any SMTP command.
        for (const auto& s : sessions) EXPECT_TRUE(s.lines.empty());
        expectNothingDelivered(sessions);
    }
}

TEST_F(OsMail, APlainTextServerGetsNoLoginAndNoMessage)
{
    ostest::SmtpBehaviour b;
    // The server speaks plain text, while the client expects TLS from the first byte.
    b.tls = false;
    serve(b);
    EXPECT_FALSE(send(mail()).sent);
    EXPECT_GE(server->connections(), 1);
    const auto sessions = server->sessions();
    expectNothingDelivered(sessions);
    for (const auto& s : sessions) {
        EXPECT_TRUE(s.user.empty());
        EXPECT_TRUE(s.password.empty());
    }
}

TEST_F(OsMail, ARefusedLoginOrRecipientFailsTheAttempt)
{
    struct Case {
        const char* what;
        int authReply, rcptReply;
        std::vector<std::string> rcptTo;
    };
    // A 535 login refusal stops before RCPT, and a 550 recipient refusal is recorded, but in
    // neither case does DATA start.
    for (const Case& c : {Case{"login refused", 535, 250, {}}, Case{"recipient refused", 235, 550, {"<destino@empresa.test>"}}}) {
        SCOPED_TRACE(c.what);
        ostest::SmtpBehaviour b;
        b.authReply = c.authReply;
        b.rcptReply = c.rcptReply;
        serve(b);
        const Attempt a = send(mail());
        EXPECT_FALSE(a.sent);
        const auto sessions = server->sessions();
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].rcptTo, c.rcptTo);
        EXPECT_TRUE(sessions[0].dataLines.empty());
        EXPECT_FALSE(sessions[0].delivered);
    }
}

TEST_F(OsMail, ASilentServerIsGivenUpAtTheTimeOut)
{
    // A timeout of 2 seconds; the bounds below allow 0.2 s of slack under it and a generous margin
    // over it.
    setenv("TARVELON_MAIL_TIMEOUT", "2", 1);
    using Silence = ostest::SmtpBehaviour::Silence;
    struct Case {
        const char* what;
        Silence at;
    };
    for (const Case c : {Case{"no TLS handshake", Silence::AtHandshake}, Case{"no greeting", Silence::AtGreeting},
                         Case{"no answer to the message", Silence::AfterData}}) {
        SCOPED_TRACE(c.what);
        ostest::SmtpBehaviour b;
        b.silentAt = c.at;
        serve(b);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(send(mail()).sent);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(took, 1.8);
        EXPECT_LT(took, 15.0);
        // Exactly one connection: a silent server is not tried again.
        EXPECT_EQ(server->connections(), 1);
        // The silent server is closed before the next case starts its own.
        server.reset();
    }
}

TEST_F(OsMail, ARecipientThatIsNotOnePlainAddressSendsNothing)
{
    serve();
    // Line breaks, several recipients, missing parts, angle brackets, a display name, blanks and a
    // non-ASCII local part are each refused.
    for (const std::string& to : std::vector<std::string>{"a@b.mx\r\nRCPT TO:<otro@c.mx>", "a@b.mx\n", "a@b.mx\r", "a@b.mx, c@d.mx", "a@b.mx,",
                                 "ab.mx", "", "   ", "@b.mx", "a@", "a@@b.mx", "a@b@c.mx", "<a@b.mx>",
                                 "Nombre <a@b.mx>", "a b@c.mx", "a@b.mx;c@d.mx", "a\t@b.mx", W("ñ@b.mx")}) {
        SCOPED_TRACE(to);
        EXPECT_FALSE(send(mail(to)).sent);
    }
    // Every refusal happens before any connection is made.
    EXPECT_EQ(server->connections(), 0);
}

TEST_F(OsMail, WithoutItsSettingsTheSenderSendsNothing)
{
    serve();
    const std::string address = server->address();
    struct Case {
        const char* variable;
        const char* value;   // nullptr: not set
    };
    // Each case removes or spoils one setting: an unset or empty server, a missing account, From
    // or password, a From without "@", and server values carrying a path, a user, port 0, an
    // out-of-range port, an empty port, a query or a scheme.
    for (const Case c : {Case{"TARVELON_SMTP_SERVER", nullptr}, Case{"TARVELON_SMTP_SERVER", ""},
                         Case{"TARVELON_SMTP_ACCOUNT", nullptr}, Case{"TARVELON_MAIL_FROM", nullptr},
                         Case{"TARVELON_MAIL_FROM", "sin arroba"}, Case{"TARVELON_SMTP_PASSWORD", nullptr},
                         Case{"TARVELON_SMTP_SERVER", "127.0.0.1/ruta"}, Case{"TARVELON_SMTP_SERVER", "u@127.0.0.1"},
                         Case{"TARVELON_SMTP_SERVER", "127.0.0.1:0"}, Case{"TARVELON_SMTP_SERVER", "127.0.0.1:99999"},
                         Case{"TARVELON_SMTP_SERVER", "127.0.0.1:"}, Case{"TARVELON_SMTP_SERVER", "127.0.0.1:25?x"},
                         Case{"TARVELON_SMTP_SERVER", "smtps://127.0.0.1"}}) {
        SCOPED_TRACE(std::string(c.variable) + "=" + (c.value ? c.value : "(none)"));
        // Each case starts from a whole configuration and takes one piece away.
        setenv("TARVELON_SMTP_SERVER", address.c_str(), 1);
        setenv("TARVELON_SMTP_ACCOUNT", kAccount.c_str(), 1);
        setenv("TARVELON_MAIL_FROM", kFrom.c_str(), 1);
        setenv("TARVELON_SMTP_PASSWORD", kMarker.c_str(), 1);
        // The password is taken out of the environment at the start of each case, as a sending
        // process would.
        os::takeMailSecret();
        if (c.value) setenv(c.variable, c.value, 1);
        else unsetenv(c.variable);
        if (std::string(c.variable) == "TARVELON_SMTP_PASSWORD") {
            setenv("TARVELON_SMTP_PASSWORD", "", 1);   // the one taken before is replaced by none
            os::takeMailSecret();
        }
        EXPECT_FALSE(send(mail()).sent);
    }
    // No bad configuration ever gets as far as connecting.
    EXPECT_EQ(server->connections(), 0);
}

TEST_F(OsMail, ThePasswordFileServesOnlyWhenNoOneButItsOwnerMayReadIt)
{
    serve();
    const std::string file = top + "/clave";
    // Only the first line of the file is the password; the server must receive kMarker and nothing
    // more.
    std::ofstream(file, std::ios::binary) << kMarker << "\nsegundo renglon\n";
    setenv("TARVELON_SMTP_PASSWORD_FILE", file.c_str(), 1);
    setenv("TARVELON_SMTP_PASSWORD", "otra-clave-de-20-car", 1);   // the file, when named, is the one used
    struct Case {
        mode_t mode;
        bool sent;
    };
    int expectedConnections = 0;
    // Only modes that give nobody but the owner any access, 0600 and 0400, may serve; any group or
    // other bit, or no read bit at all, refuses.
    for (const Case c : {Case{0600, true}, Case{0400, true}, Case{0640, false}, Case{0604, false}, Case{0660, false},
                         Case{0602, false}, Case{0000, false}}) {
        SCOPED_TRACE(std::to_string(c.mode));
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        if (c.mode == 0000 && ::geteuid() == 0) continue;   // the superuser reads it anyway
        EXPECT_EQ(send(mail()).sent, c.sent);
        // The connection count grows only for the modes that send.
        expectedConnections += c.sent;
        EXPECT_EQ(server->connections(), expectedConnections);
    }
    for (const auto& s : server->sessions()) EXPECT_TRUE(s.password == kMarker) << "the server got another password";

    // A missing file or a folder makes the attempt fail without falling back to
    // TARVELON_SMTP_PASSWORD, so no connection is made.
    for (const std::string& missing : {top + "/no-existe", top}) {   // no file, a folder
        setenv("TARVELON_SMTP_PASSWORD_FILE", missing.c_str(), 1);
        EXPECT_FALSE(send(mail()).sent);
    }
    EXPECT_EQ(server->connections(), expectedConnections);
}

TEST_F(OsMail, TheTakenPasswordLeavesTheEnvironmentAndStillLogsIn)
{
    serve();
    // The pointer into the environment is kept so its bytes can be examined after the password is
    // taken.
    const char* variable = std::getenv("TARVELON_SMTP_PASSWORD");
    ASSERT_NE(variable, nullptr);
    os::takeMailSecret();
    EXPECT_EQ(std::getenv("TARVELON_SMTP_PASSWORD"), nullptr);
    // Its bytes were overwritten where the environment held them (the C
    // library keeps the memory of a variable it set).
    EXPECT_EQ(std::string(variable, kMarker.size()), std::string(kMarker.size(), '\0'));
    os::takeMailSecret();   // again: nothing there, the one taken stays
    ASSERT_TRUE(send(mail()).sent);
    const auto sessions = server->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].password == kMarker) << "the server got another password";
}

TEST_F(OsMail, AFakeTransportSeesTheMailAndNullBringsBackTheRealOne)
{
    // The fake records each mail, writes "fake" as the error and reports success.
    struct Fake : os::MailTransport {
        std::vector<os::Mail> seen;
        bool send(const os::Mail& m, std::string* error) override
        {
            seen.push_back(m);
            if (error) *error = "fake";
            return true;
        }
    };
    auto fake = std::make_shared<Fake>();
    os::setMailTransport(fake);
    serve();
    EXPECT_TRUE(os::sendMail(mail("x@y.mx", "S", "B")));
    ASSERT_EQ(fake->seen.size(), 1u);
    EXPECT_EQ(fake->seen[0].from, kFrom);
    EXPECT_EQ(fake->seen[0].to, "x@y.mx");
    EXPECT_EQ(fake->seen[0].subject, "S");
    EXPECT_EQ(fake->seen[0].html, "B");
    // With the fake installed, the real server is never contacted.
    EXPECT_EQ(server->connections(), 0);
    // setMailTransport returns the transport it replaces.
    EXPECT_EQ(os::setMailTransport(nullptr), fake);
    EXPECT_TRUE(send(mail("x@y.mx")).sent);
    EXPECT_EQ(server->connections(), 1);
}
