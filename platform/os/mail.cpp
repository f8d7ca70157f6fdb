// Mail: the transport behind one interface.
#include "platform/os/os.h"

namespace os {
namespace {

// Until the SMTP transport is set up, nothing is sent.
class NoTransport : public MailTransport {
public:
    bool send(const Mail&, std::string* error) override
    {
        if (error) *error = "no mail transport";
        return false;
    }
};

std::shared_ptr<MailTransport>& current()
{
    static std::shared_ptr<MailTransport> t = std::make_shared<NoTransport>();
    return t;
}

}  // namespace

std::shared_ptr<MailTransport> setMailTransport(std::shared_ptr<MailTransport> transport)
{
    auto previous = current();
    current() = transport ? std::move(transport) : std::make_shared<NoTransport>();
    return previous;
}

bool sendMail(const Mail& mail, std::string* error) { return current()->send(mail, error); }

std::string mailSender() { return setting("MAIL_FROM", ""); }

}  // namespace os
