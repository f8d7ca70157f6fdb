// A temporary drive root with the installation tree the launcher expects.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace testing_drive {

class Drive {
public:
    // Lays down the folders, the server's message file and (optionally) the
    // four descriptors of a standard installation.
    explicit Drive(bool withDescriptors = true);
    ~Drive();
    Drive(const Drive&) = delete;
    Drive& operator=(const Drive&) = delete;

    std::filesystem::path root;                       // the drive root
    std::filesystem::path tarvelon() const { return root / "TARVELON"; }

    // Writes a descriptor with its records in the order SIS_NOMBRE, SIS_ICONO, SIS_EXE;
    // an empty text leaves that record out.
    void descriptor(const std::string& file, const std::string& nombre, const std::string& icono,
                    const std::string& exe);
    // Copies the recorder program to a file of the drive (a program path under TARVELON).
    void program(const std::string& nameInRoot);
    std::string read(const std::filesystem::path& p) const;
};

// Starts the GUI kit, makes the program's end and every run-time error a test
// failure instead of an exit.
void strictRunTime();

// The independent check of a MyISAM table (the server package's myisamchk):
// true when it finds the table clean; its report in output.
bool myisamchkClean(const std::filesystem::path& myi, std::string& output);

// Another program on the drive's company database (tests/launcher/sql_peer,
// the server library alone): runs the statements and gives the rows they
// gave, one text a row with the columns separated by tabs; a refused
// statement ends the list with "ERROR <code>".
std::vector<std::string> peerSql(const std::filesystem::path& driveRoot, const std::vector<std::string>& statements);

// The number of records a MyISAM index file says its table holds
// (myisamchk -dv's "Data records"), -1 when it cannot be read.
long myisamRecords(const std::filesystem::path& myi);

// The build folder (for helper programs).
std::filesystem::path buildDir();

// Routines that nothing of the launcher calls are called by name by the
// suite's other programs: whether the built launcher defines a function of
// that name (its symbols as nm lists them).
bool linkedIntoLauncher(const std::string& name);
std::filesystem::path launcherProgram();

}  // namespace testing_drive
