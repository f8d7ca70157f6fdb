// Fake printers for tests and benchmarks: printers into files of exact
// metrics, whose jobs are PDF files in a folder and are recorded.
#pragma once

#include <vector>

#include "platform/os/printers.h"

namespace os {

// A fake printer's driver and port are "Fake" and "fake:" unless given.
using FakePrinter = FilePrinter;
using FakeJob = FileJob;

// Installs a fake printer (in place of one of the same name), after the
// spooler's printers and the fakes installed before.
void installFakePrinter(const FakePrinter& printer);
// Removes every fake printer and forgets their jobs.
void removeFakePrinters();
// The jobs the fake printers have printed, in order.
std::vector<FakeJob> fakeJobs();

}  // namespace os
