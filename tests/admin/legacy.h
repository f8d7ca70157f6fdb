// The older DBF catalog screens driven as a user drives them, with this
// test acting as the host program (it opens the work areas those screens
// expect), other programs at work on the same tables (a helper process),
// and the tables read back by python3-dbfread.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dbfread.h"
#include "peer.h"
#include "screens.h"
#include "platform/guikit/testing.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/files.h"
#include "platform/runtime/workarea.h"

namespace legacytest {

using testing_dbf::bytesOf;
using testing_dbf::dbfread;
using testing_dbf::linesOf;

// Another program on the same drive: the helper program with its
// arguments, its standard input and output through pipes.
using Peer = testing_peer::TablesPeer;

// Makes a table in a folder of the drive, with its records (texts as
// Windows-1252 bytes, numbers, logicals), and an empty index file beside it
// when one is named.
inline void makeTable(const std::string& file, const std::vector<rt::DbField>& fields,
                      const std::vector<std::vector<rt::Value>>& records, const std::string& index = "")
{
    ASSERT_TRUE(rt::dbCreate(file, fields));
    if (!index.empty()) std::ofstream(rt::hostPath(index), std::ios::binary).flush();
    if (records.empty()) return;
    const int before = rt::dbSelect();
    ASSERT_TRUE(rt::dbUseArea(true, file, "MAKING", false));
    for (const auto& r : records) {
        ASSERT_TRUE(rt::dbAppend());
        for (std::size_t i = 0; i < r.size(); ++i) rt::dbFieldPut(int(i + 1), r[i]);
    }
    rt::dbCloseArea();
    rt::dbSelectArea(before);
}

// The screens under test, with the boxes they show answered by title: a
// non-modal dialog is kept (as it was shown) for the test to go on with.
class Legacy : public admintest::Screens {
protected:
    void SetUp() override
    {
        admintest::Screens::SetUp();
        rt::runSettings().deletedHidden = true;
        rt::setSoftSeek(false);
        rt::setNetErr(false);
    }
    void TearDown() override
    {
        kept.clear();
        rt::dbCloseAll();
        gui::idle();
        admintest::Screens::TearDown();
    }
    // A dialog that stays open: its description is kept when it is shown.
    void keep(const std::string& title)
    {
        answers[title] = [this](gui::Shown& s) { kept[s.title] = s; };
    }
    // The message boxes shown, as "title|text".
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const auto& s : seen)
            if (s.kind == gui::Shown::MessageBox) out.push_back(s.title + "|" + s.text);
        return out;
    }
    bool isShown(const std::string& title) const
    {
        const auto titles = gui::shownTitles();
        return std::find(titles.begin(), titles.end(), title) != titles.end();
    }
    std::map<std::string, gui::Shown> kept;
};

}  // namespace legacytest
