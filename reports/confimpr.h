// The destination dialog of every report and its per-report settings files
// in \TARVELON\TEMPORAL: key + ".GEN", ".CIC", ".CLI", ".CXL" and ".CTX".
#pragma once

#include <string>

// Asks where the report of the key goes (a dot-matrix printer, the Windows
// printer or its preview, a spreadsheet, a text file), leaves the choice in
// IMP_TDR and the program-wide variables of the settings, and writes the
// settings files. False when nothing was chosen (IMP_TDR 0). The caller has
// set REPO_CARC and REPO_CNORE.
bool CONFIMPR(const std::string& cKey);

// The dialog's one action handler: "CANCELAR", "ACEPTAR", "VISTA PREVIA",
// "IMPRESORAS", "CONFIMPR", "DEFXLS", "GETXLS", "DEFTXT", "GETTXT", "RADIO1",
// "RADIO2", "FOLDER"; any other text runs only the part every action shares.
void COIMCAMB(const std::string& cAction, const std::string& cKey);

namespace reports {

// The dialog's default output file of the report REPO_CARC: the drive
// letter, ":", the current folder, "\", the key and the extension
// (C:\TARVELON\TEMPORAL\REPOEMPR.TXT with \TARVELON\TEMPORAL current).
std::string defaultReportFile(const std::string& extension);

// Reads a settings file (a program path) back: of its records only those
// whose names match the mask ("GENE_n*", "ICO_*", ...) and that are one of
// the variables the dialog stores in its settings files, with a value of the
// kind the dialog stores there (a finite number where it stores a number),
// go into the visible variable of that name, or a new program-wide one. A
// file cannot set anything else (IMP_TDR, REPO_CRUT, MENU_OSERVER, ...).
// False when the file is missing or cannot be read.
bool restoreSettings(const std::string& programPath, const std::string& mask);

// The paper table: the Windows paper code of a page measured in device
// units at the given resolution (dots per inch; 0 when unknown, taken as
// 300). Both sides, the long one against the table's long side and the short
// one against its short side at 300 dots per inch, must agree within 1%; the
// first such row wins, and a page that matches none is Letter (code 1).
int paperCode(double width, double height, double dpiX, double dpiY);

}  // namespace reports
