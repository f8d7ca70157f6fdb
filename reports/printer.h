// The printer device: the drawing surface of every laser-printer and preview
// output. Direct mode draws on a printer and sends one spooler job; recording
// mode keeps each page as a page file in \TARVELON\TEMPEWF for the preview
// or a PDF, erased when the device ends.
#pragma once

#include <memory>
#include <string>

#include "platform/guikit/printing.h"

class TPrinter : public gui::ReportDevice {
public:
    // cDocument "Report" when empty; lUser asks with the print dialog;
    // cModel names the printer (empty: the current print set-up's);
    // cFile ending in "pdf" (any case) asks for a PDF job.
    static std::shared_ptr<TPrinter> New(const std::string& cDocument = "Report", bool lUser = false,
                                         bool lPreview = false, const std::string& cModel = "", bool lModal = false,
                                         bool lSelection = false, const std::string& cFile = "");
    std::string className() const override { return "TPRINTER"; }
    // The rest of the device's data and methods are declared by its module.
};
using PrinterP = std::shared_ptr<TPrinter>;
