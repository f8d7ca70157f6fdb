// The preview's outputs (see prevout.h).
#include "reports/prevout.h"

gui::MenuP PrintersMenu(PreviewHost&) { return gui::TMenu::New(); }
void SelPrinter(PreviewHost&, const std::string&) {}
void PrintPage(PreviewHost&) {}
void PrintPrv(PreviewHost&, const std::shared_ptr<gui::TDialog>&, int, int, int) {}
gui::MenuP SaveAsMenu(PreviewHost&) { return gui::TMenu::New(); }
rt::Value SaveAs(PreviewHost&, bool, const std::string&, const rt::Value&) { return {}; }
void SendEmail(PreviewHost&) {}
void ExportToMSWord(PreviewHost&) {}
bool WORDHASPDFPLUGIN() { return false; }
