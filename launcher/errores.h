// The program's error handler: the marker, the errors handed back to the
// failing code, the error report, its dialog and its sender.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/error.h"

// Makes ERRORDIALOG the current error action (once, before MAIN).
void ERRORSYS();
// The error action: 0 for a zero division, false for the two lock cases;
// for every other error it writes the report, shows the dialog and ends
// the program with exit code 1.
rt::Value ERRORDIALOG(rt::ErrorObject& e);

// The report folder ("\TARVELON\ERRORES\"); given a text, it becomes the folder.
std::string SETERRORPATH();
std::string SETERRORPATH(const std::string& folder);
// The report file name ("Conterror.txt").
std::string SETERRORFILENAME();
namespace errores {
// The action run after the dialog with the report path and the error.
using PostErrorAction = std::function<void(const std::string& reportPath, const rt::ErrorObject& e)>;
}  // namespace errores
errores::PostErrorAction SETPOSTERRORACTION();
errores::PostErrorAction SETPOSTERRORACTION(errores::PostErrorAction action);

// The report sender: the dialog's "&Enviar informe".
void ERR_ENVIAR();
// The processor's name.
std::string GETCPU();
// The error's message as the report's line 8 shows it.
std::string ERRORMESSAGE(const rt::ErrorObject& e);
// A value as the report shows it.
std::string CGETINFO(const rt::Value& v);
