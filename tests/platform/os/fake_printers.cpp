// The fake printers: the program's printers into files, kept here.
#include "fake_printers.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace os {

namespace {

class Fakes : public FilePrinters {
public:
    std::vector<FilePrinter> printers() const override
    {
        std::lock_guard lock(mutex_);
        return fakes_;
    }

    void printed(const FileJob& job) override
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(job);
    }

    void install(FakePrinter printer)
    {
        if (printer.driver.empty()) printer.driver = "Fake";
        if (printer.port.empty()) printer.port = "fake:";
        std::lock_guard lock(mutex_);
        std::erase_if(fakes_, [&](const FakePrinter& f) { return f.name == printer.name; });
        fakes_.push_back(std::move(printer));
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        fakes_.clear();
        jobs_.clear();
    }

    std::vector<FakeJob> jobs() const
    {
        std::lock_guard lock(mutex_);
        return jobs_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<FakePrinter> fakes_;
    std::vector<FakeJob> jobs_;
};

// Given to the program on first use, for the whole run.
std::shared_ptr<Fakes> fakes()
{
    static const std::shared_ptr<Fakes> all = [] {
        auto made = std::make_shared<Fakes>();
        setFilePrinters(made);
        return made;
    }();
    return all;
}

}  // namespace

void installFakePrinter(const FakePrinter& printer) { fakes()->install(printer); }

void removeFakePrinters()
{
    fakes()->clear();
    setFilePrinters(fakes());   // and the default chosen among them is forgotten
}

std::vector<FakeJob> fakeJobs() { return fakes()->jobs(); }

}  // namespace os
