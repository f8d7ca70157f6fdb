// Windows as far as the system touches it: drive mapping, the logical current
// folder, files and folders, starting programs, downloads and settings.
// Program paths are Windows-1252 texts with "\" or "/" separators; host paths
// are UTF-8 paths of this machine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/fd.h"

namespace os {

// ---- drive mapping -------------------------------------------------------
// The drive root: $TARVELON_DRIVE, by default ~/.local/share/tarvelon/c,
// created when missing. Every drive letter maps to it.
std::string driveRoot();
void setDriveRoot(const std::string& hostDir);   // tests; also resets the current folder to the root
                                                 // ("" goes back to the environment's root)

// Resolves a program path to a host path: "\X\Y" under the drive root,
// "C:\X" likewise, a bare name against the current folder. Every existing
// component is matched without regard to case (an exact match first); the
// components that do not exist are kept as spelled. "." and ".." never climb
// above the root. A host path already below the root is taken as it is, so
// resolving twice changes nothing.
std::string resolve(const std::string& programPath);

// The other way: the program path of a host path below the drive root,
// "C:\" and its components in Windows-1252 joined by "\" (what a user types);
// "" for a path outside the root.
std::string programPath(const std::string& hostPath);

// The "file:" address of a host path (absolute, UTF-8), for programs that
// take addresses: every byte but letters, digits, "-._~" and "/" as "%XX".
std::string fileUrl(const std::string& hostPath);

// Installs resolve() as the run-time layer's path resolver. Called once at start.
void init();

// ---- the logical current folder -------------------------------------------
// One value for the process, kept here (not the process's working directory).
// Returns false, leaving it unchanged, when the folder does not exist.
bool setCurrentFolder(const std::string& programPath);
std::string currentFolder();        // host path
std::string currentFolderProgram(); // as a drive-relative program path ("\TARVELON\SIS")

// ---- files and folders ------------------------------------------------------
bool fileExists(const std::string& programPath);      // a file (not a folder)
bool folderExists(const std::string& programPath);
bool makeDir(const std::string& programPath);         // one level; its parent must exist
bool eraseFile(const std::string& programPath);
bool renameFile(const std::string& from, const std::string& to);
// Renames a file over another in one step: the target, when it exists, is
// replaced, and whoever looks at the name finds the old file or the new one,
// never neither; then the folder's entry is written to the disk. False when
// the source is not a file or the target is a folder (nothing changes).
bool replaceFile(const std::string& from, const std::string& to);
// Copies a file: the copy is written without a name, forced to the disk and
// then renamed over the target in one step. False with errno set on failure
// (the target untouched). toDisk false does not wait for the copy to reach
// the disk, only starts its way there (a copy into a FolderReplacement's
// work folder, whose commit puts the whole set on the disk at once).
bool copyFile(const std::string& from, const std::string& to, bool toDisk = true);
// Copies several files at once (each as copyFile does, on threads of their
// own) and waits for all of them; for each, in order, 0 or the errno of its failure.
std::vector<int> copyFiles(const std::vector<std::pair<std::string, std::string>>& fromTo, bool toDisk = true);
// A folder whose whole content is replaced in one step: the new content is
// made in a hidden sibling folder, which starts with the folder's present
// files (hard links, so nothing is copied twice) and replaces the folder by
// an exchange of the two names (renameat2 RENAME_EXCHANGE); the old content
// is removed afterwards. Whatever the moment a process or the machine stops,
// the folder holds the old content or the new one, whole; a sibling left by
// an attempt cut short is removed by the next one. Destroyed without commit,
// the sibling stays until then.
class FolderReplacement {
public:
    explicit FolderReplacement(const std::string& programFolder);
    bool ok() const { return ok_; }
    // The sibling, as a program path, where the new content is written.
    const std::string& workFolder() const { return work_; }
    // Writes what the file system holds (the sibling's files and entries
    // among it) to the disk, exchanges the sibling with the folder and
    // removes the old content. False (the folder as it was) on failure.
    bool commit();

private:
    std::string folderHost_, workHost_, work_;
    bool ok_ = false;
};

// The files a process makes in a folder other processes share (the page
// files of the previews), listed in a register of its own in that folder,
// which it holds locked while it runs (flock) and removes when destroyed.
// A later process removes, through removeLeftovers, the files listed in the
// registers whose owner no longer runs: only a listed file of that folder
// that is still the one its owner made (the same inode), never a file of a
// running process nor one somebody else put there.
class OwnedFiles {
public:
    explicit OwnedFiles(const std::string& hostFolder);
    ~OwnedFiles();
    OwnedFiles(const OwnedFiles&) = delete;
    OwnedFiles& operator=(const OwnedFiles&) = delete;
    // Lists a file of the folder (its name) before it is given that name.
    bool add(const std::string& fileName, unsigned long long inode);
    static void removeLeftovers(const std::string& hostFolder);

private:
    bool open();
    std::string folder_, name_;
    base::Fd fd_;   // the register, locked while it is open
};

// What copies the contents of one open file into another for the file
// copies (from the start, size bytes; false on failure, errno telling why):
// by default the kernel's own copy where the file systems allow it, else
// through a buffer. Another one (a disk that fills up) takes its place until
// nullptr gives the default back.
using ContentCopier = std::function<bool(int in, int out, long long size)>;
void setContentCopier(ContentCopier copier);
// Opens an existing file for reading and writing (sharing both) and closes it
// again; false when that fails: a running program ("text file busy"), a file
// without write permission, or one whose read-only attribute is set (no write
// bit at all, which holds even for the superuser).
bool openReadWrite(const std::string& programPath);
// The name of an existing file as it is spelled on the disk (Windows-1252),
// found without regard to case; "" when there is none.
std::string actualName(const std::string& programPath);
// Names of the files of a folder that match a mask ("*.SIS7"; the mask may
// carry a folder: "\TARVELON\SIS\*.SIS7"), without regard to case, in plain
// character order. Only names, no folders.
std::vector<std::string> listFiles(const std::string& maskPath);
// Date of the last change: Julian day number (0 when missing) and seconds of the day.
long fileDate(const std::string& programPath);
long fileSeconds(const std::string& programPath);
std::int64_t fileSize(const std::string& programPath);   // -1 when missing

// ---- processes --------------------------------------------------------------
enum ShowMode { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3 };
// Starts a command line without waiting, in the current folder; the program
// path is resolved like any program path; the rest is split into arguments
// (double quotes group). Never through a shell. Returns a number above 31 on
// success, as the Windows call does, 2 when the program does not exist.
unsigned WinExec(const std::string& commandLine, int show);
// The shell's "Open" on a web address: only http and https addresses are
// handed to the desktop's opener ($TARVELON_OPENER, by default xdg-open),
// as one argument, without a shell. True when the opener started.
bool ShellExecuteOpen(const std::string& address);
// Opens a file (program path) with the desktop's handler for its kind: the
// opener $TARVELON_FILE_OPENER, by default xdg-open, is given the file's host
// path as its one argument, without a shell and without waiting. False when
// the file does not exist or the opener did not start.
bool openWithDesktop(const std::string& programPath);
// Whether that handler is there to be started: the opener is set and is an
// executable program (a path, or a name found on PATH).
bool desktopOpenerAvailable();
// The program "Notepad.exe" (any case, with or without ".exe") is the
// desktop's text viewer: $TARVELON_TEXT_VIEWER, by default xdg-open. Every
// text file the program shows there goes one way: the viewer is given a
// UTF-8 copy of it, decoded from the code page it is written in, of the same
// name, in a temporary folder of the process that only its user may enter,
// up to a last byte 0x1A (the program's end-of-file mark). A file that cannot
// be read is given as it is, so that the viewer says it is missing. The
// files named after "Notepad.exe" on a command line are read as Windows-1252.
enum class TextCodePage { Windows1252, Dos850 };
// Starts that viewer, without waiting, on one file given by its host path.
// True when the file was read and the viewer started.
bool showTextFile(const std::string& hostFile, TextCodePage codePage);
// Splits a command line into program and arguments.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// Starts a command line hidden, like WinExec, and waits until the program has
// ended, running whileWaiting about every 2 milliseconds (window messages).
// False when the program could not start.
bool runHiddenAndWait(const std::string& commandLine, const std::function<void()>& whileWaiting);

// Starts a program of this machine (args[0]: a path, or a name looked up on
// PATH) with the argument list, never through a shell, in the current folder,
// its output discarded, and waits at most waitMs milliseconds for it to end,
// running whileWaiting about every 2 milliseconds. A program still running
// then is left to run on (it is reaped when it ends).
struct Watched {
    enum State { NotStarted, Ended, Running };
    State state = NotStarted;
    int exitStatus = -1;   // Ended: its exit status, -1 when a signal ended it
};
Watched startAndWatch(std::vector<std::string> args, long waitMs, const std::function<void()>& whileWaiting);

// ---- batch files ------------------------------------------------------------
// The batch files the system writes are carried out by this runner, never by
// a shell. A batch is read up to its first byte 0x1A; its lines end in CR LF
// (a lone LF too); blanks and an "@" before the command are dropped. Each
// line is split into words first (blanks separate, double quotes group),
// then "%1" to "%9" in a word become the arguments (a missing one is empty,
// "%%" is "%"), so an argument is always part of one word, whatever it holds.
// Words name program paths; a word that is one argument alone and begins
// with "/" is a host path (the batch's own text cannot name one). Two
// commands are carried out, any case:
//   COPY source target   the source file's bytes into the target file; or,
//                        when the target is a printer port (LPT1, LPT2, LPT3,
//                        COM1, COM2, a ":" after it allowed), to where the
//                        setting TARVELON_PORT_<port> maps it: "cups:QUEUE"
//                        sends them as a raw job to that CUPS queue
//                        (lp -d QUEUE -o raw); an absolute path of this machine
//                        is written in place (a device such as /dev/usb/lp0, or
//                        a file, emptied first); no setting, or another
//                        value: the port is not mapped and nothing is sent.
//   NOTEPAD file         the text viewer shows the file (showTextFile),
//                        decoded from code page 850: the batches' files are
//                        the text outputs.
// Any other line is not run. Nothing is reported to the user.
struct BatchOperand {
    std::string path;       // a program path, or a host path when host is set
    bool host = false;
};
struct BatchCommand {
    enum Kind { Copy, Notepad };
    Kind kind = Copy;
    std::vector<BatchOperand> operands;   // COPY: source and target; NOTEPAD: the file
    std::string port;                     // COPY to a printer port: "LPT1" ... "COM2"
};
// What a batch's bytes would carry out with these arguments, in order, touching nothing.
std::vector<BatchCommand> readBatch(const std::string& bytes, const std::vector<std::string>& args);
// Carries out the batch file (a program path). False when it cannot be read
// or a command of it failed (an unmapped port too); the other commands run on.
bool runBatch(const std::string& batchProgramPath, const std::vector<std::string>& args);

// ---- downloads --------------------------------------------------------------
// URL into a file (program path). HTTPS with the certificate checked against
// the system store, or the CA file of $TARVELON_CA_FILE; redirects only to
// HTTPS. The file is written to a temporary name in its folder and renamed
// when the whole body arrived with a 2xx status. The connection gives up after
// $TARVELON_CONNECT_TIMEOUT seconds (default 10), a transfer that stalls for
// $TARVELON_DOWNLOAD_TIMEOUT seconds (default 120) is cut.
// 0 on success, otherwise a non-zero code (the file is untouched).
long downloadFile(const std::string& url, const std::string& programPath);

// The on-line test: resolves the name of a well-known public host
// ($TARVELON_ONLINE_HOST, by default www.google.com) and is true when an
// address other than 0.0.0.0 comes back. Gives up (off line) after
// $TARVELON_ONLINE_TIMEOUT_MS milliseconds (default 1500).
bool IsInternet();

// ---- settings -----------------------------------------------------------------
// A setting that no file stores: $TARVELON_<name>, or the default.
std::string setting(const std::string& name, const std::string& defaultValue);

// ---- this machine and this process ---------------------------------------------
struct OsVersion {
    int major = 0, minor = 0;
    std::string build;          // the kernel's patch level
    std::string servicePack;    // the system's name (os-release)
};
OsVersion osVersion();
std::string cpuName();             // "" when unknown
long cpuMhz();                     // 0 when unknown
long totalMemoryMB();
int availableMemoryPercent();
// The process's memory, both figures from one reading: the bytes resident
// now and the highest resident bytes so far (never below the first).
struct MemoryUse {
    long long inUse = 0;
    long long highest = 0;
};
MemoryUse memoryUse();
long long memoryInUse();           // memoryUse().inUse
std::string programFile();         // host path of the running program
long long programFileSize();       // -1 when unknown
long programFileDate();            // Julian day number of its last change (0 when unknown)
// Milliseconds since the machine started (the Windows tick count).
std::uint64_t tickCount();

// ---- shared libraries --------------------------------------------------------
// Loads a shared library of another party by its file name, looked for only
// in the given folders (host paths), in order, the name matched without regard
// to case; the loader gets the absolute path, never a bare name, so neither
// the loader's search path nor the working folder decides. A library once
// loaded is never unloaded. nullptr when no folder holds it or it does not
// load (not a library, missing dependencies).
void* loadLibrary(const std::string& fileName, const std::vector<std::string>& hostFolders);
// The address of an export by its name; nullptr when missing.
void* librarySymbol(void* library, const std::string& name);

// ---- mail ---------------------------------------------------------------------
// One HTML mail. Texts are Windows-1252; to is one address.
struct Mail {
    std::string from, to, subject, html;
};
// What carries a mail: the real one is SMTP over TLS through libcurl with the
// system's own sender account; tests install a fake.
//
// The real transport connects to smtps://$TARVELON_SMTP_SERVER:465 (the
// setting may carry ":port"), TLS from the first byte with the certificate
// and the host name checked (system store, or $TARVELON_CA_FILE), and logs in
// as $TARVELON_SMTP_ACCOUNT with the sender password: the first line of the
// file named by $TARVELON_SMTP_PASSWORD_FILE (refused when its group or others
// may read it), else the one takeMailSecret() took from the environment. The
// connection, and every answer of the server, gets $TARVELON_MAIL_TIMEOUT
// seconds (default 60). None of these has a default: a missing one fails the
// attempt. The recipient is used without surrounding blanks; one with a line
// break, a comma, no "@" or any other character that is not part of one plain
// address fails the attempt before any connection. The mail goes out as
// quoted-printable text/html in windows-1252, without a read receipt.
class MailTransport {
public:
    virtual ~MailTransport() = default;
    // False on any failure; error gets a short reason that holds no secret.
    virtual bool send(const Mail& mail, std::string* error) = 0;
};
// Replaces the transport (nullptr brings back the real one); returns the previous one.
std::shared_ptr<MailTransport> setMailTransport(std::shared_ptr<MailTransport> transport);
// Sends through the current transport.
bool sendMail(const Mail& mail, std::string* error = nullptr);
// The sender address, $TARVELON_MAIL_FROM (the mail's "From"); "" when not configured.
std::string mailSender();
// Takes the sender password out of the environment ($TARVELON_SMTP_PASSWORD):
// from then on the mail module alone holds it, and no program started later
// inherits it. The launcher calls it first thing at start.
void takeMailSecret();

// ---- sound --------------------------------------------------------------------
void beep();

// Plays a sound file; the machine's player starts it without waiting.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual bool play(const std::string& hostFile) = 0;
};
// Replaces the player (tests install a fake); nullptr brings back the
// machine's: $TARVELON_SOUND_PLAYER, else the first of aplay, paplay and
// pw-play found on PATH, else none. Returns the previous one.
std::shared_ptr<SoundPlayer> setSoundPlayer(std::shared_ptr<SoundPlayer> player);
// The Windows call: a missing file sounds the default beep instead. Always
// asynchronous here (SND_ASYNC is the only way the system plays sounds).
inline constexpr unsigned SND_ASYNC = 1;
bool sndPlaySound(const std::string& programPath, unsigned flags);

// ---- the desktop --------------------------------------------------------------
// The user's desktop folder (host path): $TARVELON_DESKTOP_DIR, else
// $XDG_DESKTOP_DIR, else what `xdg-user-dir DESKTOP` says, else ~/Desktop.
std::string desktopFolder();

// A desktop shortcut as an XDG desktop entry.
struct DesktopEntry {
    std::string name;                  // UTF-8, like every field
    std::vector<std::string> command;  // program and arguments, quoted on writing
    std::string workingFolder;         // "Path"
    std::string icon;
    std::string comment;
};
std::string desktopEntryText(const DesktopEntry& entry);
// Writes the entry to a host file (temporary name, then renamed; mode 0755,
// as desktops want a trusted launcher executable). False on any failure.
bool writeDesktopEntry(const std::string& hostFile, const DesktopEntry& entry);
// The command of a desktop entry that starts a program of the drive (a
// program path): its host path, run on this drive root.
std::vector<std::string> driveCommand(const std::string& programPath);

// The Program Manager's DDE conversation (service and topic "Progman") on
// the user's applications menu of the desktop (XDG menu specification). A
// group is a submenu of the applications menu, the menu file
// $XDG_CONFIG_HOME/menus/applications-merged/tarvelon-<group>.menu with its
// name in $XDG_DATA_HOME/desktop-directories/tarvelon-<group>.directory; an
// item is the desktop entry $XDG_DATA_HOME/applications/
// tarvelon-<group>-<program>.desktop (<group> and <program> in lower case,
// "_" for any character but a letter or a digit; without the variables
// ~/.config and ~/.local/share). Commands, any case, "[Name(arguments)]", the
// arguments separated by commas (double quotes group, blanks around dropped):
//   DeleteGroup(group)        the group's submenu, its name and its items go
//   CreateGroup(group)        makes the group, or keeps its items when it is
//                             there; it becomes the current group
//   ShowGroup(group[, how])   an existing group becomes the current one (a
//                             menu shows when the user opens it)
//   AddItem(command line[, caption[, icon file]])
//                             an item of the current group that starts the
//                             command line's program (driveCommand) with its
//                             arguments, named by the caption (else by the
//                             program's file name), with the icon; an item of
//                             the same program is replaced
// Execute is false for any other command, a group that is missing or not
// chosen, or a file that cannot be written.
class ProgramManager {
public:
    bool Execute(const std::string& command);

private:
    std::string group_;   // the current group
};

}  // namespace os
