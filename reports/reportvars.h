// The program-wide variables the reports share, each declared once with the
// type it holds: a listing's report definition (REPO_*), the destination
// dialog's choice and settings (IMP_TDR, GENE_*, ICO_*, ILI_*, XLS_*, TXT_*),
// the driver's run (the row count, the break flag, the progress window and
// its fonts, the workbook) and the buttons' font. A variable only one module
// uses is declared at the top of that module instead.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/vars.h"

namespace gui {
class TControl;
class TDialog;
class TFont;
}
class TReport;

namespace reports {

class TXlsBook;

using FontVar = rt::Var<std::shared_ptr<gui::TFont>>;
using ControlVar = rt::Var<std::shared_ptr<gui::TControl>>;   // a control of a screen

// ---- the report definition, set by the listing --------------------------------------
inline constexpr rt::Var<std::string> REPO_CNORE{"REPO_CNORE"};   // the report's name
inline constexpr rt::Var<std::string> REPO_CARC{"REPO_CARC"};     // its key: the settings files' name
inline constexpr rt::Var<std::string> REPO_CRUT{"REPO_CRUT"};     // the body routine's name
inline constexpr rt::Var<rt::Value> REPO_ASDC{"REPO_ASDC"};       // the columns' widths
inline constexpr rt::Var<rt::Value> REPO_ATDC{"REPO_ATDC"};       // the columns' title lines
inline constexpr rt::Var<rt::Value> REPO_APAD{"REPO_APAD"};       // the columns' alignments
inline constexpr rt::Var<rt::Value> REPO_AFMT{"REPO_AFMT"};       // each column's picture position
inline constexpr rt::Var<rt::Value> REPO_AREPF{"REPO_AREPF"};     // the number pictures
inline constexpr rt::Var<rt::Value> REPO_ATDR{"REPO_ATDR"};       // the report's title actions
inline constexpr rt::Var<double> REPO_NLINEA{"REPO_NLINEA"};      // the rules around the column titles
inline constexpr rt::Var<double> REPO_NREG{"REPO_NREG"};          // the record the listing is on
inline constexpr rt::Var<double> REPO_NTOTAL{"REPO_NTOTAL"};      // the rows the listing will print
inline constexpr rt::Var<rt::Value> REPO_AXLSF{"REPO_AXLSF"};     // the number formats of the workbook

// ---- the destination dialog's choice and its settings ---------------------------------
inline constexpr rt::Var<double> IMP_TDR{"IMP_TDR"};   // 0 none, 1 dot matrix, 2 printer, 3 sheet, 4 text
inline constexpr rt::Var<double> GENE_NRDB1{"GENE_NRDB1"};   // pages: 1 all, 2 a range
inline constexpr rt::Var<double> GENE_NRDB2{"GENE_NRDB2"};   // the destination chosen
inline constexpr rt::Var<double> GENE_NPAG1{"GENE_NPAG1"};
inline constexpr rt::Var<double> GENE_NPAG2{"GENE_NPAG2"};
inline constexpr rt::Var<bool> GENE_LSCREEN{"GENE_LSCREEN"};   // the preview was asked for
inline constexpr rt::Var<std::string> ICO_CIMPR{"ICO_CIMPR"};
inline constexpr rt::Var<std::string> ICO_CDESC{"ICO_CDESC"};
inline constexpr rt::Var<std::string> ICO_CSAHO{"ICO_CSAHO"};
inline constexpr rt::Var<std::string> ICO_CCOMP{"ICO_CCOMP"};
inline constexpr rt::Var<std::string> ICO_CNORM{"ICO_CNORM"};
inline constexpr rt::Var<double> ICO_NPTO{"ICO_NPTO"};   // the parallel port, 1 to 3
inline constexpr rt::Var<std::string> ILI_CIMPR{"ILI_CIMPR"};
inline constexpr rt::Var<double> ILI_NORIE{"ILI_NORIE"};
inline constexpr rt::Var<bool> ILI_LCHK{"ILI_LCHK"};   // the pages are recorded for the preview
inline constexpr FontVar ILI_OFONT{"ILI_OFONT"};       // the data font
inline constexpr rt::Var<std::string> XLS_CARCH{"XLS_CARCH"};
inline constexpr rt::Var<std::string> TXT_CARCH{"TXT_CARCH"};
// Two of its controls: the dialog, and the field of the dot-matrix printer.
inline constexpr rt::Var<std::shared_ptr<gui::TDialog>> COIM_ODLG{"COIM_ODLG"};
inline constexpr ControlVar ICO_OIMPR{"ICO_OIMPR"};

// ---- the driver's run -----------------------------------------------------------------
inline constexpr rt::Var<double> REPO_NREN{"REPO_NREN"};   // the row the listing is on
inline constexpr rt::Var<bool> REPO_LBREAK{"REPO_LBREAK"};   // the progress window may close
inline constexpr rt::Var<std::string> REPO_CPTO{"REPO_CPTO"};   // the dot-matrix port
inline constexpr rt::Var<rt::Value> REPO_ODLG{"REPO_ODLG"};     // the progress window (false before)
inline constexpr rt::Var<rt::Value> REPO_OMET{"REPO_OMET"};     // its wheel
inline constexpr rt::Var<std::shared_ptr<TReport>> REPO_OREP{"REPO_OREP"};   // the running report
inline constexpr rt::Var<std::shared_ptr<TXlsBook>> XLS_OEXCEL{"XLS_OEXCEL"};
inline constexpr rt::Var<std::shared_ptr<TXlsBook>> XLS_OSHEET{"XLS_OSHEET"};

}  // namespace reports
