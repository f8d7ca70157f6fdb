// What the installer leaves is what the launcher needs: the built launcher's
// start-up, run on a drive the built installer laid down, shows its four programs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "launcher/menu.h"
#include "platform/guikit/guikit.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "run_installer.h"

TEST(InstalledLauncher, StartsOnTheInstalledDriveAndShowsItsFourPrograms)
{
    installer_test::Machine m;
    const auto r = m.run(installer_test::builtInstaller());
    ASSERT_EQ(r.exitCode, 3) << r.err;

    setenv("TARVELON_DRIVE", m.root.c_str(), 1);
    setenv("TARVELON_WEB_HOST", "127.0.0.1:9", 1);   // nothing answers there
    os::setDriveRoot(m.root.string());
    os::init();
    gui::init();
    rt::catchQuit();
    rt::setErrorAction([](rt::ErrorObject& e) -> rt::Value {
        ADD_FAILURE() << "run-time error: " << e.SUBSYSTEM << " " << e.SUBCODE << " " << e.DESCRIPTION;
        throw rt::BlockExit{e};
    });
    bool shown = false;
    std::string caption;
    std::vector<std::string> icons, sistemas, boxes;
    gui::setShowHook([&](gui::Shown& s) {
        if (s.kind == gui::Shown::Window) {
            shown = true;
            caption = s.window->caption();
            sistemas = gui::menuCaptions(*s.window, {"Sis&temas"});
            if (auto g = rt::findVar("OIGROUP1")->as<gui::TIconGroup>())
                for (int i = 1; i <= g->count(); ++i) icons.push_back(g->caption(i));
            s.close();
        } else if (s.kind != gui::Shown::WaitBox && !(s.kind == gui::Shown::Dialog && s.title.empty())) {
            boxes.push_back(s.title + "|" + s.text);
            if (s.close) s.close();
        }
    });
    MAIN();
    ASSERT_TRUE(shown);
    EXPECT_EQ(caption, "LAUNCHER Tarvelon");
    const std::vector<std::string> programs = {"Contabilidad 7.32", "Descargas XML Analitica",
                                               rt::W("Nómina 6.32.5"), "Ventas 7.32"};
    EXPECT_EQ(icons, programs);
    EXPECT_EQ(sistemas, programs);
    for (const auto& b : boxes) ADD_FAILURE() << "box shown: " << b;
}
