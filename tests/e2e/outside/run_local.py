"""scripts/run-local as a newcomer runs it on a machine with no display and no sound server: the
script must bring up its own X and sound sessions, show the whole loop (with --demo) or a
listening interview, and leave nothing running once stopped with Ctrl+C.

    dbus-run-session -- python3 run_local.py {demo,listening} SOURCE_ROOT BUILD_DIR

The session bus only carries the accessibility bus the overlay is read through.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from common import SKIP, Failure, run, wait_for  # noqa: E402

ANSWER_OPENINGS = ("Offline hint (no language model):", "Офлайн-подсказка (без языковой модели):")
LISTENING = "Слушаю"
MIC_ERROR = "Не удалось запустить микрофон"


class RunLocal:
    """One run of scripts/run-local in an environment of its own, its output collected."""

    def __init__(self, case, root, build):
        self.case = case
        self.root = root
        self.build = build
        self.started = time.monotonic()
        self.dir = tempfile.mkdtemp(prefix="tarvex-run-local.")
        base = os.environ.get("TARVEX_ARTIFACTS") or os.path.join(build, "artifacts")
        self.artifacts = os.path.join(base, "e2e", case)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)
        # Every process the script starts inherits this mark; none may carry it at the end.
        self.mark = "%d-%d" % (os.getpid(), time.time_ns())
        self.output = []
        self.lock = threading.Lock()
        self.proc = None
        self.display = None
        self.ui = None
        self.stopping = False
        self.extra_env = {}
        self.closers = []

    def log(self, message):
        print("[%s %5.1fs] %s" % (self.case, time.monotonic() - self.started, message), flush=True)

    def env(self):
        home, tmp, runtime = (os.path.join(self.dir, d) for d in ("home", "tmp", "runtime"))
        for d in (home, tmp, runtime):
            os.makedirs(d, mode=0o700)
        # No DISPLAY, no WAYLAND_DISPLAY, no PULSE_SERVER, a runtime folder without a sound
        # server's socket: nothing of the machine's own sessions is in reach.
        return {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "TMPDIR": tmp,
            "XDG_RUNTIME_DIR": runtime,
            "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"],
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            # Lets the listening case see when tarvex took its hotkey.
            "QT_LOGGING_RULES": "tarvex.preferences.debug=true",
            "TARVEX_RUN_LOCAL_BUILD": self.build,
            "TARVEX_SERVER_DATA_DIR": os.path.join(self.dir, "server-data"),
            "TARVEX_CONFIG_DIR": os.path.join(self.dir, "config"),
            "TARVEX_RUN_LOCAL_TEST_MARK": self.mark,
            **self.extra_env,
        }

    def start(self, args):
        # Qt joins the accessibility bus only when it is already up as the program starts.
        run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"])
        # Its own process group, as a terminal gives a command; SIGINT as a terminal leaves it.
        self.proc = subprocess.Popen(
            [os.path.join(self.root, "scripts", "run-local"), *args], cwd=self.root,
            env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True, errors="replace", start_new_session=True,
            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
        threading.Thread(target=self._collect, daemon=True).start()
        self.display = wait_for("run-local never said which display it started", lambda: next(
            (m.group(1) for m in map(re.compile(r"private Xvfb session on (:\d+)").search,
                                     self.lines()) if m), None), 60, 0.2)
        self.log("run-local started its own display %s" % self.display)

    def _collect(self):
        with open(os.path.join(self.artifacts, "run-local.out"), "w") as out:
            for line in self.proc.stdout:
                out.write(line)
                out.flush()
                with self.lock:
                    self.output.append(line.rstrip("\n"))

    def lines(self):
        if self.proc.poll() is not None and self.proc.returncode != 0 and not self.stopping:
            raise Failure("run-local ended with %d:\n%s" % (self.proc.returncode,
                                                            "\n".join(self.lines_now())))
        return self.lines_now()

    def lines_now(self):
        with self.lock:
            return list(self.output)

    def said(self, text):
        return any(text in line for line in self.lines())

    # -- its processes

    def marked_processes(self):
        """(pid, command line) of every process that carries this run's mark."""
        found = []
        needle = ("TARVEX_RUN_LOCAL_TEST_MARK=%s" % self.mark).encode()
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if needle not in f.read().split(b"\0"):
                        continue
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    found.append((int(pid), f.read().replace(b"\0", b" ").decode(errors="replace")))
            except OSError:  # gone meanwhile, or not ours to read
                continue
        return found

    def tarvex_pid(self):
        binary = os.path.realpath(os.path.join(self.build, "host", "tarvex"))
        for pid, _ in self.marked_processes():
            try:
                if os.path.realpath("/proc/%d/exe" % pid) == binary:
                    return pid
            except OSError:
                continue
        return None

    def connect_ui(self):
        pid = wait_for("tarvex never started", self.tarvex_pid, 60, 0.3)
        from ui import Ui
        self.ui = Ui(pid)
        wait_for("the overlay is not readable through AT-SPI",
                 lambda: self.ui.texts("tarvex"), 60, 1.0)
        self.log("tarvex (pid %d) is on the accessibility bus" % pid)

    def all_texts(self):
        """Every shown label and text of every tarvex window."""
        texts = []
        for name in list(self.ui.windows()):
            texts += self.ui.texts(name)
        return texts

    def screenshot(self, name):
        path = os.path.join(self.artifacts, name + ".png")
        r = run(["import", "-window", "root", path], env=dict(os.environ, DISPLAY=self.display))
        if r.returncode != 0:
            raise Failure("no screenshot of %s: %s" % (self.display, r.stderr))
        self.log("screenshot: " + path)

    def key(self, keys):
        run(["xdotool", "key", keys], env=dict(os.environ, DISPLAY=self.display))

    # -- the end

    def stop_and_check_nothing_is_left(self):
        """Ctrl+C, then the script ends and every process it started is gone."""
        self.stopping = True
        before = self.marked_processes()
        self.log("Ctrl+C with %d processes running: %s" % (
            len(before), ", ".join(c.split(" ")[0].rsplit("/", 1)[-1] for _, c in before)))
        os.killpg(self.proc.pid, signal.SIGINT)
        try:
            self.proc.wait(60)
        except subprocess.TimeoutExpired:
            raise Failure("run-local did not end within 60 s of Ctrl+C")
        left = []
        try:
            wait_for("", lambda: not self.marked_processes(), 30, 0.5)
        except Failure:
            left = self.marked_processes()
        if left:
            raise Failure("run-local left processes behind: %s" % left)
        tmp = os.path.join(self.dir, "tmp")
        if os.listdir(tmp):
            raise Failure("run-local left files in its temporary folder: %s" % os.listdir(tmp))
        self.log("stopped; nothing left running")

    def close(self):
        if self.proc is not None and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait(10)
        for pid, _ in self.marked_processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        for closer in self.closers:
            try:
                closer()
            except OSError as e:
                self.log("cleaning up failed: %s" % e)
        shutil.rmtree(self.dir, ignore_errors=True)


def answer_shown(r):
    texts = r.all_texts()
    return next((t for t in texts if t.startswith(ANSWER_OPENINGS)), None)


def demo(r):
    r.start(["--demo"])
    wait_for("run-local did not start a sound session of its own",
             lambda: r.said("started a private PulseAudio session"), 30, 0.2)
    r.connect_ui()
    answer = wait_for("no answer reached the answer window:\n%s" % "\n".join(r.lines_now()),
                      lambda: answer_shown(r), 120, 1.0)
    r.log("the answer window shows: %r" % answer[:120])
    overlay = r.ui.texts("tarvex")
    if not any(t.startswith(LISTENING) for t in overlay):
        raise Failure("the overlay does not say it listens: %s" % overlay)
    if any(MIC_ERROR in t for t in r.all_texts()):
        raise Failure("the microphone failed: %s" % overlay)
    for said in ("started an interview", "the interviewer asks", "the candidate answers",
                 "asked for an answer", "import -window root", "Ctrl+C"):
        if not r.said(said):
            raise Failure("run-local never said %r" % said)
    r.screenshot("answer")
    r.stop_and_check_nothing_is_left()


def start_interview(r):
    """Ctrl+Shift+S, as the user starts an interview; returns the overlay's texts once it
    listens."""
    # A key typed before tarvex grabbed its hotkeys goes nowhere: type until it is taken.
    def presses():
        return len([line for line in r.lines() if "[hotkeys] pressed: primaryAction" in line])

    for _ in range(30):
        before = presses()
        r.key("ctrl+shift+s")
        try:
            wait_for("", lambda: presses() > before, 2, 0.1)
            break
        except Failure:
            continue
    else:
        raise Failure("tarvex never took Ctrl+Shift+S")

    def listening_status():
        texts = r.ui.texts("tarvex")
        if any(MIC_ERROR in t for t in texts):
            raise Failure("the overlay shows the microphone error: %s" % texts)
        return any(t.startswith(LISTENING) for t in texts) and texts

    status = wait_for("the interview did not start listening", listening_status, 60, 0.5)
    r.log("the overlay shows: %s" % [t for t in status if t.startswith(LISTENING)])
    return status


def listening(r):
    r.start([])
    r.connect_ui()
    if r.said("demo:"):
        raise Failure("without --demo the script played the demo")
    start_interview(r)
    if not r.said("started a private PulseAudio session"):
        raise Failure("run-local did not say it started a sound session of its own")
    r.screenshot("listening")
    r.stop_and_check_nothing_is_left()


def own_sound_server(r):
    """With a sound server in reach run-local starts none of its own: tarvex records from the
    user's."""
    theirs = subprocess.run(
        ["bash", "-c", 'source "$1"; start_pulse_session >/dev/null && '
         'echo "$PULSE_SERVER $PULSE_SESSION_PID $PULSE_SESSION_DIR"',
         "-", os.path.join(r.root, "scripts", "lib", "pulse-session.sh")],
        capture_output=True, text=True, timeout=60, start_new_session=True)
    if theirs.returncode != 0:
        raise Failure("the user's sound server did not start: " + theirs.stderr)
    server, pid, folder = theirs.stdout.split()
    r.closers.append(lambda: os.kill(int(pid), signal.SIGTERM))
    r.closers.append(lambda: shutil.rmtree(folder, ignore_errors=True))
    r.extra_env["PULSE_SERVER"] = server
    r.start([])
    r.connect_ui()
    start_interview(r)
    if r.said("PulseAudio session"):
        raise Failure("run-local started a sound session beside the user's")
    clients = run(["pactl", "list", "source-outputs"], env=dict(os.environ, PULSE_SERVER=server))
    if 'application.process.id = "%d"' % r.tarvex_pid() not in clients.stdout:
        raise Failure("tarvex does not record from the user's sound server:\n" + clients.stdout)
    r.screenshot("listening-on-the-users-sound-server")
    r.stop_and_check_nothing_is_left()


CASES = {"demo": demo, "listening": listening, "own_sound_server": own_sound_server}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        print("usage: %s {%s} SOURCE_ROOT BUILD_DIR" % (sys.argv[0], ",".join(CASES)))
        return 2
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("skipped: no session bus (run under dbus-run-session)")
        return SKIP
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        print("skipped: python3-pyatspi missing (scripts/install-deps installs it)")
        return SKIP
    case, root, build = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    r = RunLocal(case, root, build)
    try:
        CASES[case](r)
    except Failure as e:
        r.log("FAIL: %s" % e)
        if r.display and r.proc and r.proc.poll() is None:
            try:
                r.screenshot("failure")
            except Failure:
                pass
        print("--- run-local's output (last lines) ---\n" + "\n".join(r.lines_now()[-60:]))
        return 1
    finally:
        r.close()
    print("%s: passed; artefacts in %s" % (case, r.artifacts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
