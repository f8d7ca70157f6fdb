// Run-time errors: the error object, the current error action, protected
// blocks and the end of the program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "value.h"

namespace rt {

// Generic codes of the run-time layer.
enum GenCode {
    EG_ARG = 1, EG_BOUND = 2, EG_STROVERFLOW = 3, EG_NUMOVERFLOW = 4, EG_ZERODIV = 5,
    EG_NUMERR = 6, EG_SYNTAX = 7, EG_COMPLEXITY = 8, EG_MEM = 11, EG_NOFUNC = 12,
    EG_NOMETHOD = 13, EG_NOVAR = 14, EG_NOALIAS = 15, EG_NOVARMETHOD = 16, EG_BADALIAS = 17, EG_DUPALIAS = 18,
    EG_CREATE = 20, EG_OPEN = 21, EG_CLOSE = 22, EG_READ = 23, EG_WRITE = 24, EG_PRINT = 25,
    EG_UNSUPPORTED = 30, EG_LIMIT = 31, EG_CORRUPTION = 32, EG_DATATYPE = 33, EG_DATAWIDTH = 34,
    EG_NOTABLE = 35, EG_NOORDER = 36, EG_SHARED = 37, EG_UNLOCKED = 38, EG_READONLY = 39,
    EG_APPENDLOCK = 40, EG_LOCK = 41
};

enum Severity { ES_WHOCARES = 0, ES_WARNING = 1, ES_ERROR = 2, ES_CATASTROPHIC = 3 };

struct ErrorObject {
    int GENCODE = 0;
    int SUBCODE = 0;
    std::string SUBSYSTEM = "BASE";
    std::string DESCRIPTION;
    std::string OPERATION;
    std::string FILENAME;
    int OSCODE = 0;
    std::vector<Value> ARGS;
    int SEVERITY = ES_ERROR;
    bool CANRETRY = false;
    bool CANDEFAULT = false;
    bool CANSUBSTITUTE = false;
    int TRIES = 0;
};

// An error object with its general code, sub-code, sub-system, description,
// operation and file name; the rest as they start.
ErrorObject errorOf(int gencode, int subcode, std::string subsystem, std::string description,
                    std::string operation = {}, std::string file = {});

// The current error action gets the error and either returns a value to the
// failing operation (true asks a retry where CANRETRY is set) or does not return.
using ErrorAction = std::function<Value(ErrorObject&)>;
ErrorAction setErrorAction(ErrorAction action);   // returns the previous one
const ErrorAction& errorAction();

// Hands the error to the current error action and gives back its answer.
Value raise(ErrorObject e);

// Division as the run-time layer does it: dividing by zero raises a run-time
// error (general code 5); a number the error action answers is the result,
// anything else gives 0.
Value divide(const Value& dividend, const Value& divisor);

// Leaves a protected block; carries the error that ended it.
struct BlockExit {
    ErrorObject error;
};

// Runs body with an error action that leaves the block; on an error runs
// recover(error). The previous error action is restored on every way out.
void protect(const std::function<void()>& body, const std::function<void(const ErrorObject&)>& recover);

// Ends the program: releases what the run-time layer holds and ends the
// process with the code. Tests replace the ending (the replacement may throw).
[[noreturn]] void quit(int exitCode);
using QuitHandler = std::function<void(int)>;
QuitHandler setQuitHandler(QuitHandler handler);   // returns the previous one
// Run at quit, in reverse order of registration (closing tables, files, ...).
void atQuit(std::function<void()> cleanup);

// Thrown by the test quit handler installed with catchQuit().
struct QuitCalled {
    int code;
};
// Makes quit() throw QuitCalled instead of ending the process (for tests).
void catchQuit();

}  // namespace rt
