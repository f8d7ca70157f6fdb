// ENVIAR_CORREO: what the user is told and what it returns, with the real
// transport against a local SMTP server and with fakes; the sender password
// out of the environment of the programs the launcher starts.
#include "launcher/helpers/correo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "fixture.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "smtp_server.h"

namespace fs = std::filesystem;
using testing_drive::Drive;
using rt::W;

namespace {

const std::string kAccount = "cuenta.envios@correo.test";
const std::string kFrom = "no-responder@avisos.test";
// A distinctive value, so that any search for it in captured output or in a child's environment
// finds every leak.
const std::string kMarker = "Zq4!marcaDeClave#2x9";   // the sender password: 20 characters
// Message boxes are recorded as "title|text"; every failed send is expected to show exactly this
// one.
const std::string kNotSent = "Aviso|El correo no se envio.";

// Fakes for the ways the sending can go wrong.
struct FakeTransport : os::MailTransport {
    enum Outcome { Sent, Fails, Throws, RaisesRunTimeError } outcome = Sent;
    std::vector<os::Mail> seen;
    bool send(const os::Mail& mail, std::string* error) override
    {
        seen.push_back(mail);
        switch (outcome) {
        case Sent: return true;
        case Fails:
            // The error text is written only when the caller passes somewhere to put it.
            if (error) *error = "refused";
            return false;
        case Throws: throw std::runtime_error("connection lost");
        case RaisesRunTimeError: {
            // A runtime error object with an open code and the CDO subsystem. The sender has to
            // absorb it without it reaching the error handler, as the no-run-time-error test
            // checks.
            rt::ErrorObject e;
            e.GENCODE = rt::EG_OPEN;
            e.SUBSYSTEM = "CDO";
            e.DESCRIPTION = "The transport failed to connect to the server";
            rt::raise(e);
            return true;
        }
        }
        return false;
    }
};

class Correo : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_drive::strictRunTime();
        // The previous hook is kept for TearDown. Wait boxes are ignored; message boxes are
        // recorded and acknowledged with Aceptar so the sender can go on; any other window is a
        // failure and is closed if it can be.
        previous = gui::setShowHook([this](gui::Shown& s) {
            if (s.kind == gui::Shown::WaitBox) return;
            if (s.kind == gui::Shown::MessageBox) {
                boxes.push_back(s.title + "|" + s.text);
                icons.push_back(s.icon);
                s.press("Aceptar");
                return;
            }
            ADD_FAILURE() << "shown: " << s.title;
            if (s.close) s.close();
        });
        // mkdtemp replaces the X's in place, so the template must be a writable array and not a
        // literal.
        char tmpl[] = "/tmp/correo_test_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        top = tmpl;
        // Certificates for the local server are made under the temporary folder; their CA file is
        // given below in TARVELON_CA_FILE.
        certs = std::make_unique<ostest::TestCertificates>(top + "/certs");
        ASSERT_TRUE(certs->ok);
        // nullptr selects the real transport, which the tests that count server sessions rely on.
        os::setMailTransport(nullptr);
        // Unset so that the password comes only from the variables set here and not from whatever
        // the tests were started with.
        unsetenv("TARVELON_SMTP_PASSWORD_FILE");
        // A non-empty host means on line; the off-line test sets it to an empty string.
        setenv("TARVELON_ONLINE_HOST", "localhost", 1);   // on line
        setenv("TARVELON_SMTP_ACCOUNT", kAccount.c_str(), 1);
        setenv("TARVELON_MAIL_FROM", kFrom.c_str(), 1);
        setenv("TARVELON_CA_FILE", certs->caFile.c_str(), 1);
        setenv("TARVELON_SMTP_PASSWORD", kMarker.c_str(), 1);
        setenv("TARVELON_MAIL_TIMEOUT", "5", 1);
    }
    void TearDown() override
    {
        // The server is stopped before the temporary folder holding its certificates is removed.
        server.reset();
        os::setMailTransport(nullptr);
        gui::setShowHook(previous);
        // Drops the error action that the any-failure test installs.
        rt::setErrorAction(nullptr);
        std::error_code ec;
        fs::remove_all(top, ec);
    }
    void serve(ostest::SmtpBehaviour b = {})
    {
        server = std::make_unique<ostest::SmtpServer>(*certs, b);
        ASSERT_TRUE(server->ok());
        // Each new server has its own address, so the setting is rewritten every time a server
        // starts.
        setenv("TARVELON_SMTP_SERVER", server->address().c_str(), 1);
    }
    // Runs the sender with the process's output kept aside; the password
    // must not show there.
    rt::Value enviar(const std::string& to, const std::string& subject = "Aviso", const std::string& body = "<p>x</p>")
    {
        // Output is captured around the call only, so the checks below see exactly what the send
        // printed.
        ostest::CapturedOutput capture;
        rt::Value result = ENVIAR_CORREO(to, subject, body);
        const std::string output = capture.stop();
        EXPECT_EQ(output.find(kMarker), std::string::npos) << "the password shows in the output";
        // Also searches for the SMTP AUTH PLAIN credential, base64 of NUL, account, NUL and
        // password, since a leak could show in that encoded form.
        EXPECT_EQ(output.find(ostest::base64Encode(std::string(1, '\0') + kAccount + '\0' + kMarker)), std::string::npos)
            << "the password shows in the output";
        return result;
    }
    static void expectTrue(const rt::Value& v)
    {
        // An ASSERT here returns only from this helper; the EXPECT is skipped when the value is
        // not logical.
        ASSERT_TRUE(v.isLogical());
        EXPECT_TRUE(v.logical());
    }

    Drive drive;
    std::string top;
    std::unique_ptr<ostest::TestCertificates> certs;
    std::unique_ptr<ostest::SmtpServer> server;
    std::vector<std::string> boxes, icons;
    gui::ShowHook previous;
};

// Reads a descriptor to its end (every writer gone), waiting at most 10 s.
std::string readToEnd(int fd)
{
    std::string text;
    char buf[4096];
    // Only polls that time out (100 ms each) add to waited, so the 10 s limit is 10 s of silence,
    // not of total time.
    for (int waited = 0; waited < 10000;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) == 0) {
            waited += 100;
            continue;
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // read returns 0 once every write end is closed, and a negative value on error; both end
        // the loop.
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

TEST_F(Correo, OffLineTheUserIsToldAndNothingIsAttempted)
{
    serve();
    setenv("TARVELON_ONLINE_HOST", "", 1);
    const rt::Value real = enviar("a@b.mx");
    EXPECT_TRUE(real.isNil());
    // Off line the real transport never connects, so the server sees no connection.
    EXPECT_EQ(server->connections(), 0);

    // With a fake installed the send is still refused off line, before any transport is used.
    auto fake = std::make_shared<FakeTransport>();
    os::setMailTransport(fake);
    EXPECT_TRUE(enviar("a@b.mx").isNil());
    EXPECT_TRUE(fake->seen.empty());

    const std::string offLine = W("Atención") + "|" + W("Compruebe la conexión a Internet.");
    EXPECT_EQ(boxes, (std::vector<std::string>{offLine, offLine}));
}

TEST_F(Correo, ASentMailNamesTheRecipientWithoutItsBlanks)
{
    serve();
    const std::string subject = W("Datos del administrador");
    // The body holds a CRLF-dot-CRLF line, which ends the message in SMTP's DATA phase, and 2000
    // x's in one line. Both must come through, because the decoded body is compared with the
    // original.
    const std::string body = "<p>" + W("Usuario: Año 2026, contraseña ñ") + "</p>\r\n.\r\n" + std::string(2000, 'x');
    for (const std::string& to : {std::string(" a@b.mx "), std::string("a@b.mx"), std::string("    a@b.mx")}) {
        SCOPED_TRACE("[" + to + "]");
        boxes.clear();
        expectTrue(enviar(to, subject, body));
        EXPECT_EQ(boxes, std::vector<std::string>{"Aviso|Datos del admistrador enviados correctamente a a@b.mx"});
        // Sessions pile up across the loop, so back() is the one this pass made.
        const auto sessions = server->sessions();
        ASSERT_FALSE(sessions.empty());
        const auto& s = sessions.back();
        EXPECT_EQ(s.user, kAccount);
        // Compared with == rather than EXPECT_EQ, so that a failure does not print the password.
        EXPECT_TRUE(s.password == kMarker) << "the server got another password";
        EXPECT_EQ(s.mailFrom, "<" + kFrom + ">");
        EXPECT_EQ(s.rcptTo, std::vector<std::string>{"<a@b.mx>"});
        const auto m = ostest::parseMail(s.message);
        EXPECT_EQ(m.header("From"), kFrom);
        EXPECT_EQ(m.header("To"), "a@b.mx");
        EXPECT_EQ(ostest::decodeHeader(m.header("Subject")), subject);
        // The same form keeps a mismatch from printing the long body.
        EXPECT_TRUE(m.body == body) << "the decoded body differs";
    }
}

TEST_F(Correo, ARefusedLoginOrRecipientIsOneNotSentMessage)
{
    struct Case {
        const char* what;
        int authReply, rcptReply;
    };
    // 535 refuses the login and 550 the recipient; 235 and 250 are the ordinary successful SMTP
    // replies.
    for (const Case c : {Case{"login refused", 535, 250}, Case{"recipient refused", 235, 550}}) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        ostest::SmtpBehaviour b;
        b.authReply = c.authReply;
        b.rcptReply = c.rcptReply;
        // Each case gets a fresh server; assigning the new one destroys the previous.
        serve(b);
        expectTrue(enviar("a@b.mx"));
        EXPECT_EQ(boxes, std::vector<std::string>{kNotSent});
        for (const auto& s : server->sessions()) EXPECT_FALSE(s.delivered);
    }
}

TEST_F(Correo, AnyFailureOfTheSendingIsOneNotSentMessageAndNoRunTimeError)
{
    int handled = 0;
    // Counts any runtime error that reaches the handler and leaves through BlockExit, so an error
    // escaping the sender would both count and abort the send.
    rt::setErrorAction([&](rt::ErrorObject& e) -> rt::Value {
        ++handled;
        throw rt::BlockExit{e};
    });
    using F = FakeTransport;
    for (const F::Outcome o : {F::Fails, F::Throws, F::RaisesRunTimeError}) {
        SCOPED_TRACE(static_cast<int>(o));
        boxes.clear();
        auto fake = std::make_shared<FakeTransport>();
        fake->outcome = o;
        os::setMailTransport(fake);
        // The blanks around the recipient are removed before the mail reaches the transport, as
        // seen[0].to shows.
        expectTrue(enviar("  destino@empresa.test ", "Asunto", "<b>cuerpo</b>"));
        EXPECT_EQ(boxes, std::vector<std::string>{kNotSent});
        ASSERT_EQ(fake->seen.size(), 1u);
        EXPECT_EQ(fake->seen[0].from, kFrom);
        EXPECT_EQ(fake->seen[0].to, "destino@empresa.test");
        EXPECT_EQ(fake->seen[0].subject, "Asunto");
        EXPECT_EQ(fake->seen[0].html, "<b>cuerpo</b>");
    }
    EXPECT_EQ(handled, 0);   // no error reached the handler
    // and the handler in place afterwards is still that one
    try {
        // Raising after the loop proves that the sender left this handler installed, whichever way
        // the send failed.
        rt::raise(rt::ErrorObject{});
    } catch (const rt::BlockExit&) {
    }
    EXPECT_EQ(handled, 1);
}

TEST_F(Correo, WithoutTheSendersSettingsOrWithABadRecipientNothingGoesOut)
{
    serve();
    struct Case {
        const char* what;
        const char* unset;   // a setting taken away
        std::string to;
    };
    // Three cases remove one setting each. The other four keep the settings but give a recipient
    // with an embedded command line, two addresses, no "@", or only blanks.
    for (const Case& c : {Case{"no server", "TARVELON_SMTP_SERVER", "a@b.mx"},
                          Case{"no account", "TARVELON_SMTP_ACCOUNT", "a@b.mx"},
                          Case{"no sender address", "TARVELON_MAIL_FROM", "a@b.mx"},
                          Case{"a line break", nullptr, "a@b.mx\r\nRCPT TO:<c@d.mx>"},
                          Case{"two addresses", nullptr, "a@b.mx, c@d.mx"},
                          Case{"no @", nullptr, "a.b.mx"},
                          Case{"blank", nullptr, "   "}}) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        // All three settings are restored for every case, since the case before may have unset
        // one.
        setenv("TARVELON_SMTP_SERVER", server->address().c_str(), 1);
        setenv("TARVELON_SMTP_ACCOUNT", kAccount.c_str(), 1);
        setenv("TARVELON_MAIL_FROM", kFrom.c_str(), 1);
        if (c.unset) unsetenv(c.unset);
        expectTrue(enviar(c.to));
        EXPECT_EQ(boxes, std::vector<std::string>{kNotSent});
    }
    // And none configured at all: no password either.
    for (const char* v : {"TARVELON_SMTP_SERVER", "TARVELON_SMTP_ACCOUNT", "TARVELON_MAIL_FROM", "TARVELON_SMTP_PASSWORD"})
        unsetenv(v);
    boxes.clear();
    expectTrue(enviar("a@b.mx"));
    EXPECT_EQ(boxes, std::vector<std::string>{kNotSent});
    // None of the cases above, nor this one, opened a connection to the server.
    EXPECT_EQ(server->connections(), 0);
}

TEST_F(Correo, TheTakenPasswordIsInNoStartedProgramAndStillLogsIn)
{
    serve();
    // After this, the password is kept by the mail module instead of being left for started
    // programs to inherit, as the checks below show.
    os::takeMailSecret();   // as the launcher does first thing
    // /usr/bin/env copied as ENV.EXE prints the environment it is started with. RECORD.EXE is
    // expected to write its command line into RAN.TXT.
    fs::copy_file("/usr/bin/env", drive.tarvelon() / "ENV.EXE");
    drive.program("RECORD.EXE");

    // The environment of a started program, from its standard output.
    int pipeFds[2];
    // With O_CLOEXEC neither pipe end passes to the child except as the standard output set up
    // below. The read therefore ends when the child exits.
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    // Flushes the test's own buffered output so it cannot land in the pipe.
    std::fflush(stdout);
    // The saved standard output sits at a descriptor of 3 or above, marked close-on-exec, so the
    // child never holds it.
    const int savedOut = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
    ::dup2(pipeFds[1], 1);
    const unsigned started = os::WinExec("\\TARVELON\\ENV.EXE", os::SW_HIDE);
    ::dup2(savedOut, 1);
    ::close(savedOut);
    ::close(pipeFds[1]);
    const std::string environment = readToEnd(pipeFds[0]);
    ::close(pipeFds[0]);
    // Like Windows WinExec, a result above 31 means the program started.
    EXPECT_GT(started, 31u);
    // Other TARVELON settings still reach the child; only the password variable and its value are
    // absent.
    EXPECT_NE(environment.find("TARVELON_DRIVE=" + drive.root.string() + "\n"), std::string::npos);
    EXPECT_NE(environment.find("TARVELON_SMTP_ACCOUNT="), std::string::npos);
    EXPECT_EQ(environment.find("TARVELON_SMTP_PASSWORD"), std::string::npos);
    EXPECT_EQ(environment.find(kMarker), std::string::npos) << "a started program inherits the password";

    // The command line of a started program.
    ASSERT_TRUE(os::setCurrentFolder("\\TARVELON"));
    EXPECT_GT(os::WinExec("\\TARVELON\\RECORD.EXE uno", os::SW_HIDE), 31u);
    const fs::path ran = drive.tarvelon() / "RAN.TXT";
    std::string line;
    // Polls RAN.TXT up to 500 times at 10 ms, about 5 s, until it holds a whole line.
    for (int i = 0; i < 500 && (line = drive.read(ran)).find('\n') == std::string::npos; ++i) ::usleep(10000);
    EXPECT_NE(line.find("RECORD.EXE uno"), std::string::npos) << line;
    EXPECT_EQ(line.find(kMarker), std::string::npos);

    // The mail module still has it.
    expectTrue(enviar("a@b.mx"));
    EXPECT_EQ(boxes, std::vector<std::string>{"Aviso|Datos del admistrador enviados correctamente a a@b.mx"});
    const auto sessions = server->sessions();
    // Exactly one session: the earlier program starts did not send mail.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].password == kMarker) << "the server got another password";
}
