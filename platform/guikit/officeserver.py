# The office suite as an automation server for the kit: starts the suite
# (soffice) headless and invisible with a private user profile in a folder of
# its own, connects to it over a named pipe, and serves the suite's objects
# to the program over standard input and output, one JSON message a line.
#
# Started as: python3 -I -c <this script> <soffice> <seconds to wait for it>
#
# First message, from here: {"ready": 1, "pid": <the suite's process group>}
# once the suite answers (handle 1 is its service manager), or
# {"fail": "<why>"} when it cannot be started or reached, and the script ends.
# Then, for each request one answer, {"v": value} or {"error": text, "member": bool}:
#   {"op": "call", "h": handle, "m": member, "a": [values]}
#       calls the method, or reads the property when member is not a method
#       (and no values are given); the service manager also has the method
#       "Bridge_GetStruct" (type name) that makes an empty structure
#   {"op": "set", "h": handle, "p": property, "v": value}
#   {"op": "release", "h": handle}     the program no longer holds it
#   {"op": "quit"}                     ends the suite (when it still runs) and this script
# End of input is a quit. Values: null, booleans, numbers, texts, lists
# (sequences), and {"o": handle} for an object or a structure of the suite.
import json
import os
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SERVICE_MANAGER = 1


def main():
    # Only the answers go to the program's pipe: whatever else writes to
    # standard output in this process (the suite's libraries) goes to the
    # error output instead.
    answers = os.fdopen(os.dup(1), "w", encoding="utf-8", buffering=1)
    os.dup2(2, 1)
    requests = os.fdopen(os.dup(0), "rb")
    server = Server(sys.argv[1] if len(sys.argv) > 1 else "soffice",
                    float(sys.argv[2]) if len(sys.argv) > 2 else 60.0)
    # The program's end (its pipe closed, or the signal it leaves when it
    # dies) ends the suite; a second one does not cut that end short.
    def stop(*_):
        if not server.ending:
            raise SystemExit(1)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)
    try:
        why = server.start()
        if why:
            answers.write(json.dumps({"fail": why}) + "\n")
            return
        answers.write(json.dumps({"ready": SERVICE_MANAGER, "pid": server.office.pid}) + "\n")
        for line in requests:
            try:
                request = json.loads(line)
            except ValueError:
                answers.write(json.dumps({"error": "unreadable request", "member": False}) + "\n")
                continue
            if request.get("op") == "quit":
                server.end()
                answers.write(json.dumps({"v": None}) + "\n")
                return
            answers.write(json.dumps(server.serve(request)) + "\n")
    finally:
        while True:
            try:
                server.end()
                break
            except SystemExit:
                continue


class Server:
    def __init__(self, program, seconds):
        self.program = program
        self.seconds = seconds
        self.office = None
        self.profile = None
        self.pipe = None
        self.context = None
        self.ending = False
        self.objects = {}
        self.next = SERVICE_MANAGER + 1

    # ---- the suite's process ----------------------------------------------------------

    def start(self):
        try:
            import uno
        except ImportError as e:
            return "the suite's Python binding is missing: %s" % e
        self.uno = uno
        found = shutil.which(self.program)
        if not found:
            return "the office suite %s is not installed" % self.program
        self.profile = tempfile.mkdtemp(prefix="tarvelon-office-")
        self.pipe = "tarvelon-office-%d-%s" % (os.getpid(), secrets.token_hex(8))
        arguments = [found, "-env:UserInstallation=" + uno.systemPathToFileUrl(self.profile),
                     "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
                     "--nolockcheck", "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe]
        # The suite's own temporary files go with its profile.
        temporary = os.path.join(self.profile, "tmp")
        os.mkdir(temporary, 0o700)
        try:
            self.office = subprocess.Popen(arguments, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL, start_new_session=True,
                                           env=dict(os.environ, TMPDIR=temporary))
        except OSError as e:
            return "the office suite did not start: %s" % e
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        until = time.monotonic() + self.seconds
        while True:
            try:
                context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe)
                break
            except Exception:
                if self.office.poll() is not None:
                    return "the office suite ended at its start"
                if time.monotonic() > until:
                    return "the office suite did not answer"
                time.sleep(0.1)
        self.context = context
        self.objects[SERVICE_MANAGER] = context.ServiceManager
        return None

    def running(self):
        return self.office is not None and self.office.poll() is None

    def groupAlive(self):
        try:
            os.killpg(self.office.pid, 0)
            return True
        except (ProcessLookupError, PermissionError):
            return False

    def end(self):
        """Ends the suite, when the program did not, and removes its profile."""
        self.ending = True
        self.objects.clear()
        if self.office is not None:
            if self.running():
                try:
                    desktop = self.context.ServiceManager.createInstance("com.sun.star.frame.Desktop")
                    desktop.terminate()
                except Exception:
                    pass
            self.waitGone(10)
            if self.groupAlive():
                try:
                    os.killpg(self.office.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.waitGone(5)
            self.office = None
        if self.pipe:
            try:
                os.unlink("/tmp/OSL_PIPE_%d_%s" % (os.getuid(), self.pipe))
            except OSError:
                pass
            self.pipe = None
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None

    def waitGone(self, seconds):
        until = time.monotonic() + seconds
        while time.monotonic() < until:
            self.office.poll()
            if not self.running() and not self.groupAlive():
                return
            time.sleep(0.05)

    # ---- the objects ------------------------------------------------------------------

    def serve(self, request):
        try:
            op = request.get("op")
            if op == "release":
                if request.get("h") != SERVICE_MANAGER:
                    self.objects.pop(request.get("h"), None)
                return {"v": None}
            target = self.objects.get(request.get("h"))
            if target is None:
                return {"error": "no such object", "member": False}
            if op == "call":
                return {"v": self.export(self.call(request.get("h"), target, request.get("m", ""),
                                                   [self.take(a) for a in request.get("a", [])]))}
            if op == "set":
                value = self.take(request.get("v"))
                if isStructure(target):
                    value = self.anyOf(value)
                setattr(target, request.get("p", ""), value)
                return {"v": None}
            return {"error": "unknown request", "member": False}
        except AttributeError as e:
            return {"error": "unknown member %s" % e, "member": True}
        except Exception as e:
            return {"error": describe(e), "member": False}

    def call(self, handle, target, member, arguments):
        if handle == SERVICE_MANAGER and member.lower() == "bridge_getstruct":
            return self.uno.createUnoStruct(*arguments)
        found = getattr(target, member)
        if callable(found):
            return found(*arguments)
        if arguments:
            raise AttributeError("%s is not a method" % member)
        return found

    def take(self, value):
        """A value from the program as the suite takes it."""
        if isinstance(value, dict):
            handle = value.get("o")
            if handle not in self.objects:
                raise ValueError("no such object")
            return self.objects[handle]
        if isinstance(value, list):
            return tuple(self.take(v) for v in value)
        return value

    def anyOf(self, value):
        """A sequence of structures of one type, typed for a field that holds any value."""
        if isinstance(value, tuple) and value and all(isStructure(v) for v in value):
            kind = value[0].typeName
            if all(v.typeName == kind for v in value):
                return self.uno.Any("[]" + kind, value)
        return value

    def export(self, value):
        """A value of the suite as the program gets it."""
        uno = self.uno
        if value is None or isinstance(value, (bool, int, float, str)):
            return value
        if isinstance(value, (tuple, list)):
            return [self.export(v) for v in value]
        if isinstance(value, (uno.Enum, uno.Char)):
            return value.value
        if isinstance(value, uno.Type):
            return value.typeName
        if isinstance(value, uno.Any):
            return self.export(value.value)
        if isinstance(value, uno.ByteSequence):
            return None
        handle = self.next
        self.next += 1
        self.objects[handle] = value
        return {"o": handle}


def isStructure(value):
    return hasattr(value, "typeName") and not callable(value) and type(value).__name__ != "pyuno"


def describe(error):
    message = getattr(error, "Message", None)
    kind = getattr(error, "typeName", None) or type(error).__name__
    return "%s: %s" % (kind, message if message else str(error))


main()
