// What the installer leaves is what the launcher needs: the built launcher's
// start-up, run on a drive the built installer laid down, shows its four programs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "launcher/menu.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/error.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "run_installer.h"

namespace {

// The launcher's process set up on the drive the installer laid down; a
// run-time error fails the test.
void startOn(const installer_test::Machine& m)
{
    // The drive root goes both into the environment, where Machine::run also put it for the
    // installer, and straight to os::setDriveRoot, which is called before os::init and gui::init.
    setenv("TARVELON_DRIVE", m.root.c_str(), 1);
    setenv("TARVELON_WEB_HOST", "127.0.0.1:9", 1);   // nothing answers there
    os::setDriveRoot(m.root.string());
    os::init();
    gui::init();
    rt::catchQuit();
    // Any run-time error in the launcher's code is reported with its subsystem, subcode and
    // description, and the lambda then throws rt::BlockExit carrying the error instead of
    // returning a value.
    rt::setErrorAction([](rt::ErrorObject& e) -> rt::Value {
        ADD_FAILURE() << "run-time error: " << e.SUBSYSTEM << " " << e.SUBCODE << " " << e.DESCRIPTION;
        throw rt::BlockExit{e};
    });
}

}  // namespace

TEST(InstalledLauncher, StartsOnTheInstalledDriveAndShowsItsFourPrograms)
{
    installer_test::Machine m;
    const auto r = m.run(installer_test::builtInstaller());
    // The installer run must end with exit code 3; when it does not, its captured standard error
    // is printed with the failure.
    ASSERT_EQ(r.exitCode, 3) << r.err;

    startOn(m);
    bool shown = false;
    std::string caption;
    std::vector<std::string> icons, sistemas, boxes;
    // The hook sees each window and box that MAIN puts up. From the main window it takes the
    // caption, the Sistemas menu captions and the icon group captions, then closes that window.
    // Any other box is recorded and closed, except wait boxes and dialogs without a title.
    gui::setShowHook([&](gui::Shown& s) {
        if (s.kind == gui::Shown::Window) {
            shown = true;
            caption = s.window->caption();
            // The menu path is given with the accelerator mark, "Sis&temas", as the menu caption
            // carries it.
            sistemas = gui::menuCaptions(*s.window, {"Sis&temas"});
            // Icon captions are read by position from 1 up to count(), so they come out in the
            // group's own order.
            if (auto g = rt::findVar("OIGROUP1")->as<gui::TIconGroup>())
                for (int i = 1; i <= g->count(); ++i) icons.push_back(g->caption(i));
            s.close();
        } else if (s.kind != gui::Shown::WaitBox && !(s.kind == gui::Shown::Dialog && s.title.empty())) {
            boxes.push_back(s.title + "|" + s.text);
            // Some boxes carry no close action, so s.close is called only when it is set.
            if (s.close) s.close();
        }
    });
    // MAIN runs the launcher's start-up in this process. The test expects it to return once the
    // hook has closed the main window.
    MAIN();
    ASSERT_TRUE(shown);
    EXPECT_EQ(caption, "LAUNCHER Tarvelon");
    // The icon group and the Sistemas menu must both list the same four programs, in this order.
    // rt::W is applied to the literal with the accented letter, as with the other accented texts
    // these tests compare.
    const std::vector<std::string> programs = {"Contabilidad 7.32", "Descargas XML Analitica",
                                               rt::W("Nómina 6.32.5"), "Ventas 7.32"};
    EXPECT_EQ(icons, programs);
    EXPECT_EQ(sistemas, programs);
    // Each recorded box fails the test on its own, with its title and text.
    for (const auto& b : boxes) ADD_FAILURE() << "box shown: " << b;
}

// The demonstration company's certificate and key, as the installer laid them
// down, checked from the company form by the invoicing library put in
// \TARVELON\Dll: the user types the RFC, picks both files with "Examinar" and
// types the key's password twice.
TEST(InstalledLauncher, TheDemonstrationCertificateAndKeyAreCheckedFromTheCompanyForm)
{
    installer_test::Machine m;
    const auto r = m.run(installer_test::builtInstaller());
    ASSERT_EQ(r.exitCode, 3) << r.err;
    namespace fs = std::filesystem;
    fs::path tarvelon;
    // The installer's folder is found by its upper-cased name, so any letter case it was given on
    // disk is accepted.
    for (const auto& e : fs::directory_iterator(m.root))
        if (rt::upper(e.path().filename().string()) == "TARVELON") tarvelon = e.path();
    ASSERT_FALSE(tarvelon.empty());
    fs::create_directories(tarvelon / "Dll");
    // The invoicing library from the build, VIRTUALXML_DLL, is copied into the Dll folder before
    // start-up so it is there when the form checks the files.
    fs::copy_file(VIRTUALXML_DLL, tarvelon / "Dll" / "VirtualXML.dll");

    startOn(m);
    // os::resolve maps the drive path to a host path below m.root. It can only do so after startOn
    // has set the drive root.
    const fs::path cerKey = os::resolve("\\TARVELON\\EMPR0000\\NOMINA\\CERKEY");
    // The chooser gives back its answers in order, one for each open call. Once they run out, it
    // returns an empty string.
    struct Chooser : gui::FileChooser {
        std::vector<std::string> answers;
        std::string open(const std::string&, const std::string&, const std::string&) override
        {
            std::string a = answers.empty() ? "" : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            return a;
        }
    };
    auto chooser = std::make_shared<Chooser>();
    auto previous = gui::setFileChooser(chooser);
    const std::string rfc = DEMO_RFC;
    std::string changed = rfc;
    // The fourth character is flipped between '9' and '8', so the RFC differs in exactly one
    // place. For example, "ABC9" becomes "ABC8" and "ABC1" becomes "ABC9".
    changed[3] = changed[3] == '9' ? '8' : '9';
    // The form is run three times: with the RFC as it is, with the RFC lower-cased, and with the
    // changed RFC. The first two must be accepted and the third must be rejected.
    const std::vector<std::string> typed = {rfc, rt::lower(rfc), changed};
    std::vector<std::string> shown;
    // round is shared with the form branch. The for loop in the window branch sets it, and the
    // form branch reads typed[round] while chooseMenu is still running for that round.
    std::size_t round = 0;
    gui::setShowHook([&](gui::Shown& s) {
        if (s.kind == gui::Shown::Window) {
            // Each round opens Capturas > Empresas again, so the form is filled once for each
            // entry in typed.
            for (round = 0; round < typed.size(); ++round)
                ASSERT_TRUE(gui::chooseMenu(*s.window, {"&Capturas", "&Empresas"}));
            s.close();
        } else if (s.title == "Captura de empresas") {
            s.press("&Modificar");   // the first row: 0000, the demonstration company
            // After Modificar has run the form, Salir closes the company list so chooseMenu can
            // return.
            s.press("&Salir");
        } else if (s.title == "Registrar y modificar datos de empresas") {
            // The test types the RFC into element 4 of EMP1_O, and the key's password and its
            // repetition into elements 25 and 26.
            const rt::Value& fields = rt::var("EMP1_O");
            fields.at(4).as<gui::TGet>()->SetText(typed[round]);
            // The .CER path goes to the front and the .KEY path to the back, whatever the order of
            // the folder listing. The two Examinar clicks therefore get the certificate first and
            // the key second. Each round adds two answers and uses up two.
            for (const auto& e : fs::directory_iterator(cerKey)) {
                const std::string ext = rt::upper(e.path().extension().string());
                if (ext == ".CER") chooser->answers.insert(chooser->answers.begin(), e.path().string());
                if (ext == ".KEY") chooser->answers.push_back(e.path().string());
            }
            auto folder = rt::var("EMP1_OFLD").as<gui::TFolder>();
            // Option 4 shows the fourth page of the folder, whose dialog is aDialogs[3].
            folder->SetOption(4);
            std::vector<gui::RBtnP> examinar;
            gui::RBtnP verify;
            for (const auto& c : folder->aDialogs[3]->controls())
                if (auto b = std::dynamic_pointer_cast<gui::TRBtn>(c)) {
                    if (b->caption() == "Examinar") examinar.push_back(b);
                    // rfind with position 0 is a prefix test, so any caption that starts with
                    // "Verificar" is taken.
                    if (b->caption().rfind("Verificar", 0) == 0) verify = b;
                }
            // There must be exactly two Examinar buttons. The first is given the certificate and
            // the second the key, matching the order of the answers.
            ASSERT_EQ(examinar.size(), 2u);
            ASSERT_TRUE(verify);
            examinar[0]->Click();
            examinar[1]->Click();
            fields.at(25).as<gui::TGet>()->SetText(DEMO_KEY_PASSWORD);
            fields.at(26).as<gui::TGet>()->SetText(DEMO_KEY_PASSWORD);
            // The check's result comes up as an "Aviso" box, which the next branch records in
            // shown.
            verify->Click();
            s.press("&Salir");
        } else if (s.title == "Aviso") {
            // An Aviso's text is its TSay lines joined with "|". It stays empty when the box has
            // no dialog.
            std::string lines;
            if (s.dialog)
                for (const auto& c : s.dialog->controls())
                    if (auto say = std::dynamic_pointer_cast<gui::TSay>(c)) lines += (lines.empty() ? "" : "|") + say->text();
            shown.push_back(lines);
            s.press("Aceptar");
        } else if (s.kind != gui::Shown::WaitBox && !(s.kind == gui::Shown::Dialog && s.title.empty())) {
            ADD_FAILURE() << "box shown: " << s.title << "|" << s.text;
            if (s.close) s.close();
        }
    });
    MAIN();
    // The file chooser that was set before the test is put back once MAIN returns.
    gui::setFileChooser(previous);
    const std::string same = rt::W("!! SON CORRECTOS ¡¡") + "|" + rt::W("Los archivos CER,KEY y la contraseña coinciden");
    EXPECT_EQ(shown, (std::vector<std::string>{same, same,
                                                "El RFC proporcionado no corresponde con el RFC del certificado."}));
}
