// The legacy table helpers driven as the older programs drive them: this
// test is the host program (its work areas, its variables, its error
// action), another program works on the same tables (legacy_peer), the
// boxes are answered through the GUI kit's test hook and the tables are read
// back by python3-dbfread.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbfread.h"
#include "fixture.h"
#include "peer.h"
#include "platform/guikit/guikit.h"
#include "platform/guikit/show_hook.h"
#include "platform/guikit/testing.h"
#include "platform/os/os.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/error.h"
#include "platform/runtime/files.h"
#include "platform/runtime/text.h"
#include "platform/runtime/vars.h"
#include "platform/runtime/workarea.h"

namespace tablestest {

using testing_dbf::bytesOf;
using testing_dbf::dbfread;
using testing_dbf::linesOf;

// The helper program on the same drive, in the folder the test works in ($PEER_FOLDER).
using Peer = testing_peer::TablesPeer;

using guitest::controlsOf;
using guitest::isShown;

class Tables : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui::init();
        rt::catchQuit();
        rt::runSettings().deletedHidden = true;
        rt::setSoftSeek(false);
        rt::setNetErr(false);
        // As the suite's error handler: a table held by another user is
        // handed back (the network-error flag set); anything else fails the test.
        rt::setErrorAction([this](rt::ErrorObject& e) -> rt::Value {
            errors.push_back(e);
            if (e.CANDEFAULT && e.GENCODE == rt::EG_OPEN && e.OSCODE == rt::kSharingViolation) {
                rt::setNetErr(true);
                return rt::Value(false);
            }
            if (expectErrors) return answer ? answer(e) : rt::Value(false);
            ADD_FAILURE() << "run-time error: " << e.SUBSYSTEM << " " << e.SUBCODE << " " << e.DESCRIPTION << " "
                          << e.FILENAME;
            throw rt::BlockExit{e};
        });
        previous = gui::setShowHook([this](gui::Shown& s) {
            if (s.kind == gui::Shown::WaitBox) return;
            shown.push_back(s.title + (s.kind == gui::Shown::MessageBox ? "|" + s.text : ""));
            auto it = answers.find(s.title);
            if (it != answers.end()) it->second(s);
            else if (s.kind == gui::Shown::MessageBox) s.press("Aceptar");
            else if (s.kind == gui::Shown::Dialog) s.close();
        });
        // The restructure's progress dialog stays (it is not modal): kept for the test.
        answers["Actualizando . . ."] = [this](gui::Shown& s) { progress = s; };
        folder = drive.tarvelon() / "empresas";
        ASSERT_TRUE(os::setCurrentFolder("\\TARVELON\\EMPRESAS"));
        setenv("PEER_FOLDER", "\\TARVELON\\EMPRESAS", 1);
    }
    void TearDown() override
    {
        rt::dbCloseAll();
        gui::idle();
        gui::setShowHook(previous);
        rt::setErrorAction(nullptr);
        unsetenv("PEER_FOLDER");
    }

    // Makes a table of the current folder with its records (nil leaves a
    // field blank), deleted where asked, and an empty index file when one is named.
    struct Record {
        std::vector<rt::Value> values;
        bool deleted = false;
    };
    void makeTable(const std::string& file, const std::vector<rt::DbField>& fields, const std::vector<Record>& records,
                   const std::string& index = "")
    {
        ASSERT_TRUE(rt::dbCreate(file, fields));
        if (!index.empty()) std::ofstream(rt::hostPath(index), std::ios::binary).flush();
        const int before = rt::dbSelect();
        ASSERT_TRUE(rt::dbUseArea(true, file, "MAKING", false));
        for (const auto& r : records) {
            ASSERT_TRUE(rt::dbAppend());
            for (std::size_t i = 0; i < r.values.size(); ++i)
                if (!r.values[i].isNil()) rt::dbFieldPut(int(i + 1), r.values[i]);
            if (r.deleted) rt::dbDelete();
        }
        rt::dbCloseArea();
        rt::dbSelectArea(before);
    }
    std::filesystem::path path(const std::string& name) const { return folder / name; }
    std::vector<std::string> read(const std::string& name) const { return dbfread(path(name)); }
    // The message boxes shown, as "title|text".
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const auto& s : shown)
            if (s.find('|') != std::string::npos) out.push_back(s);
        return out;
    }
    int gencodes(int gen) const
    {
        int n = 0;
        for (const auto& e : errors) n += e.GENCODE == gen;
        return n;
    }

    testing_drive::Drive drive;
    std::filesystem::path folder;
    std::vector<std::string> shown;   // "title", or "title|text" for a message box
    gui::Shown progress;
    std::map<std::string, std::function<void(gui::Shown&)>> answers;
    std::vector<rt::ErrorObject> errors;
    bool expectErrors = false;
    std::function<rt::Value(rt::ErrorObject&)> answer;
    gui::ShowHook previous;
};

}  // namespace tablestest
