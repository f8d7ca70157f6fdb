// The floor for the launcher's start-up: only start the embedded server on
// the same data folder with the same arguments, and connect.
#include "launcher/menu.h"
#include "platform/dbkit/dbkit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"

int main()
{
    os::init();
    auto server = db::TDbServer::Embedded("empresas", MENU_SERVER_ARGS(), MENU_SERVER_GROUPS());
    rt::quit(server ? 0 : 1);
}
