"""The rig of the outside end-to-end suite: the real tarvex-server and tarvex as separate processes
on loopback, under the test session's X server and PulseAudio, driven and observed only from
outside (xdotool, AT-SPI, screenshots, logs, PulseAudio's state, what the server sent on).

Runs under dbus-run-session: the bus carries the accessibility bus that the UI is read through.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from common import SKIP, Failure, run, wait_for
from media import SinkRecording, voiced_seconds, wav_pcm
from stand_ins import AnswerService, TranscriptionService
from ui import Ui

HERE = os.path.dirname(os.path.abspath(__file__))


class Session:
    """One scenario's world: its temp folder, the server, the program, the stand-ins."""

    def __init__(self, scenario, tarvex, server, paste_target=None, test_pattern=None):
        for need, why in (("DISPLAY", "no X session"), ("PULSE_SERVER", "no PulseAudio session"),
                          ("DBUS_SESSION_BUS_ADDRESS", "no session bus")):
            if not os.environ.get(need):
                print("skipped: %s" % why)
                sys.exit(SKIP)
        try:
            import pyatspi  # noqa: F401
        except ImportError:
            print("skipped: python3-pyatspi missing (scripts/install-deps installs it)")
            sys.exit(SKIP)
        self.scenario = scenario
        self.started = time.monotonic()
        self.tarvex_binary = tarvex
        self.server_binary = server
        self.paste_target_binary = paste_target
        self.test_pattern_binary = test_pattern
        self.dir = tempfile.mkdtemp(prefix="tarvex-e2e-%s." % scenario)
        base = os.environ.get("TARVEX_ARTIFACTS") or os.path.join(tempfile.gettempdir(),
                                                                   "tarvex-artifacts")
        self.artifacts = os.path.join(base, "e2e", scenario)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)
        self.shots = 0
        self.procs = []
        self.closers = []
        self.server_proc = None
        self.program = None
        self.address = None
        self.data_dir = os.path.join(self.dir, "server-data")
        self.config_dir = os.path.join(self.dir, "config")
        self.runtime_dir = os.path.join(self.dir, "runtime")
        for d in (self.config_dir, self.runtime_dir):
            os.makedirs(d, mode=0o700)
        self.transcription = None
        self.answers = AnswerService(self.artifacts)
        self.closers.append(self.answers.close)
        self.account = ("ana", "a long e2e password")
        self._create_account()
        self._start_accessibility_bus()

    # -- helpers

    def log(self, message):
        print("[%s %5.1fs] %s" % (self.scenario, time.monotonic() - self.started, message),
              flush=True)

    def screenshot(self, name, window=None):
        self.shots += 1
        path = os.path.join(self.artifacts, "%02d-%s.png" % (self.shots, name))
        run(["import", "-window", window or "root", path])
        return path

    def _start_accessibility_bus(self):
        # Qt joins the accessibility bus only when it is already up as the program starts.
        run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"])

    # -- the server

    def use_transcription_stand_in(self):
        """Servers started from now on pass their audio to a TranscriptionService."""
        self.transcription = TranscriptionService(self.artifacts)
        self.closers.append(self.transcription.close)
        return self.transcription

    def server_args(self, listen):
        args = [self.server_binary, "--data-dir", self.data_dir, "--listen", listen,
                "--answer-url", self.answers.url, "--allow-private-fetch"]
        if self.transcription:
            args += ["--stt-url", self.transcription.url]
        return args

    def _create_account(self):
        r = subprocess.run([self.server_binary, "--data-dir", self.data_dir, "--create-user",
                            self.account[0]], input=self.account[1] + "\n", capture_output=True,
                           text=True, timeout=60)
        if r.returncode != 0:
            raise Failure("creating the account failed: " + r.stderr)

    def issue_token(self):
        r = run([self.server_binary, "--data-dir", self.data_dir, "--issue-token",
                 self.account[0]], timeout=60)
        if r.returncode != 0 or not r.stdout.strip():
            raise Failure("issuing a token failed: " + r.stderr)
        return r.stdout.strip()

    def start_server(self, listen="127.0.0.1:0"):
        log = open(os.path.join(self.artifacts, "server.log"), "a")
        proc = subprocess.Popen(self.server_args(listen), stdout=subprocess.PIPE, stderr=log,
                                text=True)
        self.procs.append(proc)
        self.server_proc = proc
        line = proc.stdout.readline().strip()
        if not line.startswith("listening on "):
            raise Failure("tarvex-server did not start: %r" % line)
        self.address = line[len("listening on "):]
        self.log("tarvex-server on " + self.address)
        return proc

    def kill_server(self):
        self.server_proc.send_signal(signal.SIGKILL)
        self.server_proc.wait(10)

    def server_log(self):
        with open(os.path.join(self.artifacts, "server.log")) as f:
            return f.read()

    # -- the program

    def write_preferences(self, values):
        """The preferences file a user who chose these settings before would have."""
        folder = os.path.join(self.config_dir, "tarvex")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "tarvex.ini"), "w") as f:
            f.write("[General]\n")
            for k, v in values.items():
                f.write("%s=%s\n" % (k, v))

    def preferences_text(self):
        try:
            with open(os.path.join(self.config_dir, "tarvex", "tarvex.ini")) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def program_env(self, extra_path=None):
        env = dict(os.environ)
        api = "http://" + self.address
        env.update({
            "TARVEX_CONFIG_DIR": self.config_dir,
            "TARVEX_API_URL": api,
            "TARVEX_WS_URL": "ws://%s/ws" % self.address,
            "TARVEX_AUTH_URL": api + "/auth/",
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_LOGGING_RULES": "tarvex.*=true",
            "QT_QPA_PLATFORM": "xcb",
        })
        if extra_path:
            env["PATH"] = extra_path + os.pathsep + env.get("PATH", "")
        return env

    def start_program(self, args=(), extra_path=None, language="en", preferences=None):
        values = {"tarvex.appLanguage": language}
        values.update(preferences or {})
        self.write_preferences(values)
        log = open(os.path.join(self.artifacts, "tarvex.log"), "a")
        self.program = subprocess.Popen([self.tarvex_binary, *args], stdout=log, stderr=log,
                                        env=self.program_env(extra_path))
        self.procs.append(self.program)
        self.ui = Ui(self.program.pid)
        wait_for("the overlay never appeared", lambda: self.visible_windows(), 30)
        # The accessibility bridge answers once the windows are up; the first call may time out.
        wait_for("the overlay is not readable through AT-SPI",
                 lambda: "Start interview" in self.ui.texts("tarvex") or
                 "Stop" in self.ui.texts("tarvex"), 60, 1.0)
        self.log("tarvex started, pid %d" % self.program.pid)

    def program_log(self):
        with open(os.path.join(self.artifacts, "tarvex.log"), errors="replace") as f:
            return f.read()

    def visible_windows(self, name=None):
        args = ["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid)]
        if name:
            args += ["--name", "^%s$" % name]
        return run(args).stdout.split()

    def window_visible(self, title):
        return bool(self.visible_windows(title))

    def click(self, window, name, role="push button"):
        acc = wait_for("no %s %r in %s" % (role, name, window),
                       lambda: self.ui.find(window, role, name), 20, 0.5)
        self.click_on(acc)

    def click_on(self, acc):
        """A real pointer click in the middle of a control, once its window has stopped moving
        (subwindows are placed, then moved beside the overlay)."""

        def still():
            before = self.ui.centre(acc)
            time.sleep(0.3)
            return before if self.ui.centre(acc) == before else None

        x, y = wait_for("the control never stopped moving", still, 10, 0.1)
        run(["xdotool", "mousemove", str(x), str(y), "click", "1"])

    def overlay_texts(self):
        return self.ui.texts("tarvex")

    # -- audio

    def speak(self, text, sink):
        """Plays espeak-ng speech into a PulseAudio sink and waits until it has been played;
        returns the seconds of speech in it."""
        wav = os.path.join(self.dir, "speech.wav")
        run(["espeak-ng", "-s", "140", "-w", wav, text])
        r = run(["paplay", "--device=" + sink, wav], timeout=120)
        if r.returncode != 0:
            raise Failure("paplay failed: " + r.stderr)
        with open(wav, "rb") as f:
            return voiced_seconds(*reversed(wav_pcm(f.read())))

    @property
    def system_sink(self):
        return os.environ.get("TARVEX_PULSE_SYSTEM_SINK", "tarvex_system")

    @property
    def mic_sink(self):
        return os.environ.get("TARVEX_PULSE_MIC_SINK", "tarvex_mic_feed")

    def pulse_clients(self, kind):
        """Application names of PulseAudio's sink-inputs or source-outputs, with their process."""
        out = run(["pactl", "list", kind]).stdout
        found = []
        for block in out.split("\n\n"):
            props = {}
            for line in block.splitlines():
                line = line.strip()
                if " = " in line:
                    k, v = line.split(" = ", 1)
                    props[k] = v.strip('"')
            if props:
                found.append(props)
        with open(os.path.join(self.artifacts, "pactl-%s.txt" % kind), "w") as f:
            f.write(out)
        return found

    def record_sink(self, sink):
        """Starts recording what a sink plays (its monitor); returns the recording."""
        recording = SinkRecording(sink, os.path.join(self.dir, "%s.raw" % sink))
        self.procs.append(recording.proc)
        return recording

    # -- end

    def close(self, failed):
        if failed:
            try:
                self.screenshot("failure")
            except Exception:
                pass
            # What the overlay showed, hidden controls and their states included.
            if self.program is not None and self.program.poll() is None:
                try:
                    tree = self.ui.dump("tarvex")
                except Exception as e:  # the bridge's errors have no common type
                    tree = "reading the overlay failed: %s" % e
                with open(os.path.join(self.artifacts, "overlay-tree.txt"), "w") as f:
                    f.write(tree + "\n")
                print("--- the overlay at the failure ---\n" + tree, flush=True)
        # speech-dispatcher, started by the program for speech output, keeps its pid here.
        pidfile = os.path.join(self.runtime_dir, "speech-dispatcher", "pid",
                               "speech-dispatcher.pid")
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(5)
        if os.path.exists(pidfile):
            try:
                with open(pidfile) as f:
                    os.kill(int(f.read().strip()), signal.SIGTERM)
            except (ValueError, ProcessLookupError, PermissionError):
                pass
        for closer in self.closers:
            closer()
        shutil.rmtree(self.dir, ignore_errors=True)


def main(scenarios):
    """scenarios.py NAME TARVEX SERVER PASTE_TARGET TEST_PATTERN."""
    if len(sys.argv) != 6 or sys.argv[1] not in scenarios:
        print("usage: %s {%s} TARVEX TARVEX_SERVER PASTE_TARGET TEST_PATTERN" % (
            sys.argv[0], ",".join(scenarios)))
        return 2
    name = sys.argv[1]
    session = Session(name, *sys.argv[2:6])
    failed = True
    try:
        scenarios[name](session)
        failed = False
    except Failure as e:
        session.log("FAIL: %s" % e)
    finally:
        session.close(failed)
    if failed:
        for log in ("tarvex.log", "server.log"):
            path = os.path.join(session.artifacts, log)
            if os.path.exists(path):
                print("--- %s (last lines) ---" % log)
                with open(path, errors="replace") as f:
                    print("".join(f.readlines()[-40:]))
        return 1
    print("%s: passed; artefacts in %s" % (name, session.artifacts))
    return 0
