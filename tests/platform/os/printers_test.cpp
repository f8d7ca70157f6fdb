// The printers of this machine, their default and the shared print set-up,
// against a private CUPS spooler and CUPS's own command-line tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "cups_spooler.h"
#include "fake_printers.h"
#include "platform/os/printers.h"

namespace {

// The queue names as CUPS's own lpstat lists them.
std::vector<std::string> lpstatQueues()
{
    std::istringstream in(ostest::runProgram({"lpstat", "-e"}));
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

}  // namespace

// Runs against a spooler started with the queues Zeta, Alpha and Mid, default Mid, and compares
// the library's printer list with what lpstat reports rather than with a fixed order.
TEST(Printers, ListIsTheSpoolersInItsOrderWithTheFakesAfter)
{
    ostest::CupsSpooler spooler({"Zeta", "Alpha", "Mid"}, "Mid");
    ASSERT_TRUE(spooler.running()) << spooler.log();
    const auto cups = lpstatQueues();
    ASSERT_EQ(cups.size(), 3u);
    // The library must list the spooler's queues in exactly the order lpstat gives them.
    EXPECT_EQ(os::printerNames(), cups);
    EXPECT_EQ(os::defaultPrinter(), "Mid");

    // A fake printer is installed alongside the spooler's queues; it must come after all of them
    // in the list, and its port is reported as "fake:".
    os::installFakePrinter({.name = "Fake600", .folder = spooler.dir()});
    auto withFake = cups;
    withFake.push_back("Fake600");
    EXPECT_EQ(os::printerNames(), withFake);
    // A spooler queue's port is expected to name the spooler's jobs folder behind the "copyjob:"
    // prefix.
    EXPECT_EQ(os::printerPort("Alpha"), "copyjob:" + spooler.jobsFolder());
    EXPECT_EQ(os::printerPort("Fake600"), "fake:");
    os::removeFakePrinters();
}

TEST(Printers, SettingTheDefaultIsWhatLpoptionsDoes)
{
    ostest::CupsSpooler spooler({"Alpha", "Beta"}, "Alpha");
    ASSERT_TRUE(spooler.running()) << spooler.log();
    // The default is checked in both directions: a change made through the library must show in
    // lpstat -d, and a change made with lpoptions must show through the library.
    ASSERT_TRUE(os::setDefaultPrinter("Beta"));
    EXPECT_EQ(os::defaultPrinter(), "Beta");
    // CUPS's own tools see the choice, and we see theirs.
    EXPECT_NE(ostest::runProgram({"lpstat", "-d"}).find("Beta"), std::string::npos);
    int status = -1;
    ostest::runProgram({"lpoptions", "-d", "Alpha"}, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(os::defaultPrinter(), "Alpha");

    // Gamma is not a queue of this spooler, so the call must fail and leave the default at Alpha.
    EXPECT_FALSE(os::setDefaultPrinter("Gamma"));
    EXPECT_EQ(os::defaultPrinter(), "Alpha");
}

TEST(Printers, NoSpoolerMeansNoPrinterAndASetUpWithout)
{
    ::setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    EXPECT_TRUE(os::printerNames().empty());
    EXPECT_EQ(os::defaultPrinter(), "");
    EXPECT_EQ(os::printSetup().printer, "");
}

TEST(Printers, SetUpStartsFromTheDefaultAndIsForgottenOnRelease)
{
    ::setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    // Two fakes and no reachable spooler, so there is no default and the set-up falls back to the
    // first printer, A.
    os::installFakePrinter({.name = "A", .folder = "/tmp"});
    os::installFakePrinter({.name = "B", .folder = "/tmp"});
    // No default: the first printer.
    EXPECT_EQ(os::printSetup().printer, "A");
    // printSetup() hands back the same shared object each time, so a change made through one call
    // is seen by the next.
    os::printSetup().orientation = 2;
    os::printSetup().copies = 3;
    EXPECT_EQ(os::printSetup().orientation, 2);
    ASSERT_TRUE(os::setDefaultPrinter("B"));
    // After release, the next printSetup() builds a fresh set-up from the new default B, so
    // orientation and copies go back to 1.
    os::releasePrintSetup();
    const os::PrintSetup& s = os::printSetup();
    EXPECT_EQ(s.printer, "B");
    EXPECT_EQ(s.orientation, 1);
    EXPECT_EQ(s.copies, 1);
    os::removeFakePrinters();
}
