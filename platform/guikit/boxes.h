// The GUI kit's message boxes, wait box and file chooser.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace gui {

// ---- boxes ----------------------------------------------------------------------
// A box shown without a title gets the program's own word for its kind.
void MsgInfo(const std::string& text, const std::string& title = "Aviso");
void MsgStop(const std::string& text, const std::string& title = "Error");
void MsgAlert(const std::string& text, const std::string& title = "Alerta");
bool MsgYesNo(const std::string& text, const std::string& title = "Seleccione");
// The same question with "No" as the default button (Enter answers no).
bool MsgNoYes(const std::string& text, const std::string& title = "Seleccione");
// A wait box: shows the text under the title and runs the action inside it;
// closes when the action returns.
void MsgRun(const std::string& text, const std::string& title, const std::function<void()>& action);

// ---- file choosers ----------------------------------------------------------------
// Asks for a file to open: mask ("Certificados (*.cer)|*.cer"), title, start
// folder (host path); a name typed that does not exist yet is taken as well.
// "" when the user chose none. Tests install a fake.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::string open(const std::string& mask, const std::string& title, const std::string& folder) = 0;
    // Asks for a file to write, proposing name (a host path or a bare name;
    // may be empty); a file that exists is no reason to ask anything.
    virtual std::string save(const std::string& mask, const std::string& title, const std::string& folder,
                             const std::string& name)
    {
        return open(mask, title, folder);
    }
};
// save: the save-style dialog, proposing name.
std::string cGetFile(const std::string& mask, const std::string& title, const std::string& folder = "",
                     bool save = false, const std::string& name = "");

}  // namespace gui
