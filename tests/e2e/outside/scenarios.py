"""End-to-end scenarios of the real tarvex against the real tarvex-server, driven from outside.

    dbus-run-session -- python3 scenarios.py SCENARIO TARVEX TARVEX_SERVER PASTE_TARGET TEST_PATTERN
"""

import os
import sqlite3
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from common import Failure, run, wait_for  # noqa: E402
from media import data_url_png, png_pixels  # noqa: E402
from rig import HERE, main  # noqa: E402
from stand_ins import AnswerService, JobPage, write_pdf  # noqa: E402

OVERLAY = "tarvex"
HINT = "Tarvex — Hint"
HISTORY = "Tarvex — History"
SOURCES = "Tarvex — Prompt sources"
SETTINGS = "Tarvex — Settings"

QUESTION = "Tell me about the last project you worked on. What was the hardest problem there?"
ANSWER_OF_MINE = "I built a cache for the search service. The hardest part was invalidation."


def signed_in_program(s, **kw):
    """Server up, program started with a sign-in link carrying a token the server issued."""
    s.start_server()
    token = s.issue_token()
    s.start_program(args=["tarvex://auth/callback?token=" + token], **kw)
    wait_for("the deep-link token did not sign the overlay in",
             lambda: "Sign in" not in s.overlay_texts(), 20, 0.5)


def transcript_lines(s, window=OVERLAY):
    """(speaker, text) of every transcript item a window shows: its speaker label, then its text."""
    labels = [n[1] or n[2] for n in s.ui.nodes(window) if n[0] == "label"]
    return [(labels[i], labels[i + 1]) for i in range(len(labels) - 1)
            if labels[i] in ("Interviewer", "You") and labels[i + 1].strip()]


def history_lines(s):
    return [line.strip() for n in s.ui.nodes(HISTORY) if n[0] == "text"
            for line in n[2].splitlines() if line.strip()]


def get_hint_enabled(s):
    """Whether the overlay's Get hint button is enabled; None when it is not shown."""
    button = s.ui.find(OVERLAY, "push button", "Get hint")
    return None if button is None else button.getState().contains(s.ui.pyatspi.STATE_ENABLED)


def start_interview(s):
    s.click(OVERLAY, "Start interview")
    wait_for("the click did not start the interview",
             lambda: "Stop" in s.overlay_texts(), 30, 0.5)
    # Both sources record: the microphone and the monitor of the system sink.
    wait_for("Get hint is not enabled in a running interview",
             lambda: get_hint_enabled(s), 20, 0.5)
    wait_for("tarvex records no audio source",
             lambda: len([c for c in s.pulse_clients("source-outputs")
                          if c.get("application.process.id") == str(s.program.pid)]) >= 2,
             20, 0.5)


# ---------------------------------------------------------------- 1. sign-in through the browser


def sign_in(s):
    s.start_server()
    # The system URL opener is xdg-open; ours hands the page to the browser stand-in.
    bin_dir = os.path.join(s.dir, "bin")
    os.makedirs(bin_dir)
    account_file = os.path.join(s.dir, "account")
    with open(account_file, "w") as f:
        f.write("%s\n%s\n" % s.account)
    browser_log = os.path.join(s.artifacts, "browser.log")
    opener = os.path.join(bin_dir, "xdg-open")
    with open(opener, "w") as f:
        f.write("#!/bin/sh\nexec /usr/bin/python3 '%s' '%s' '%s' \"$1\" >>'%s' 2>&1\n" % (
            os.path.join(HERE, "browser_stand_in.py"), account_file, browser_log, browser_log))
    os.chmod(opener, stat.S_IRWXU)

    s.start_program(extra_path=bin_dir)
    wait_for("a fresh program does not ask to sign in",
             lambda: "Sign in to start interviews and get answers." in s.overlay_texts(), 10, 0.5)
    s.screenshot("signed-out")

    s.click(OVERLAY, "Sign in")
    wait_for("the browser was never opened", lambda: os.path.exists(browser_log), 20)
    wait_for("the sign-in never reached the overlay",
             lambda: "Sign in" not in s.overlay_texts(), 30, 0.5)
    s.screenshot("signed-in")
    with open(browser_log) as f:
        journey = f.read()
    s.log("browser: " + journey.replace("\n", " | "))
    opened = journey.splitlines()[0]
    if not opened.startswith("opened: http://%s/auth/" % s.address):
        raise Failure("the program opened another page: %s" % opened)
    if "redirect_uri=http%3A%2F%2F127.0.0.1%3A" not in opened or "state=" not in opened:
        raise Failure("the page was opened without a loopback redirect and state: %s" % opened)
    if "landed: http://127.0.0.1:" not in journey or "/auth/callback status=200" not in journey:
        raise Failure("the browser did not land on the program's listener: %s" % journey)
    if "tarvex.token=" not in s.preferences_text():
        raise Failure("no token kept after the sign-in")
    # The token counts with the server: the realtime link carries speech and brings an answer.
    start_interview(s)
    hear(s, QUESTION, s.system_sink, 0)
    ask_for_answer(s, 1)
    s.screenshot("answer-with-the-browser-token")


# ---------------------------------------------------------------- 2. speech in the interview


def hear(s, text, sink, before, window=OVERLAY, tries=3):
    """Plays speech until the window shows more transcript items than `before`; returns them."""
    for _ in range(tries):
        s.speak(text, sink)
        try:
            return wait_for("", lambda: len(transcript_lines(s, window)) > before and
                            transcript_lines(s, window), 15, 0.5)
        except Failure:
            continue
    raise Failure("speech into %s never showed up as a transcript item" % sink)


def settled(read, quiet=4.0):
    """What `read` gives once it has not changed for `quiet` seconds."""
    value, since = read(), time.monotonic()
    while time.monotonic() - since < quiet:
        time.sleep(0.5)
        now = read()
        if now != value:
            value, since = now, time.monotonic()
    return value


def settled_lines(s):
    return settled(lambda: transcript_lines(s))


def interview_speech(s):
    signed_in_program(s)
    start_interview(s)
    s.screenshot("listening")
    hear(s, QUESTION, s.system_sink, 0)
    # What the call said is all in before the microphone speaks.
    from_call = settled_lines(s)
    s.log("from the call: %s" % from_call)
    from_mic = hear(s, ANSWER_OF_MINE, s.mic_sink, len(from_call))
    s.log("then from the microphone: %s" % from_mic)
    s.screenshot("transcript-in-overlay")

    s.click(OVERLAY, "History")
    wait_for("the History button opened no history window",
             lambda: s.window_visible(HISTORY), 20, 0.3)
    shown = [t for _, t in from_mic]
    # The history shows the conversation as lines of one text box.
    wait_for("the history window does not show the conversation %s: %s" % (shown, s.ui.texts(HISTORY)),
             lambda: all(t in history_lines(s) for t in shown), 20, 0.5)
    s.screenshot("history-window")


# ---------------------------------------------------------------- 3. an answer, read aloud


def answer_text(s):
    return " ".join(n[2] for n in s.ui.nodes(HINT) if n[0] == "text")


def ask_for_answer(s, number, hotkey=False):
    """Clicks Get hint (or presses its hotkey, Ctrl+B) and waits for the answer service's
    `number`th answer in the Hint window."""
    if hotkey:
        run(["xdotool", "key", "ctrl+b"])
    else:
        s.click(OVERLAY, "Get hint")
    wait_for("Get hint opened no Hint window", lambda: s.window_visible(HINT), 20, 0.3)
    expected = "Suggested answer %d:" % number
    wait_for("answer %d never reached the Hint window: %s" % (number, answer_text(s)),
             lambda: expected in answer_text(s), 60, 0.5)
    return s.answers.requests[number - 1]


def answer_spoken(s):
    signed_in_program(s)
    start_interview(s)
    heard = hear(s, QUESTION, s.system_sink, 0)
    # Everything played on the machine's speakers from now on: only speech output plays there.
    speakers = s.record_sink(s.system_sink)
    quiet_from = wait_for("no recording of the speakers", speakers.mark, 10, 0.1)
    request = ask_for_answer(s, 1)
    text, _ = AnswerService.user_text(request)
    if heard[-1][1] not in text:
        raise Failure("the answer request does not carry the transcript %r: %s" % (heard, text))
    s.screenshot("answer-window")
    time.sleep(3)
    if speakers.peak(quiet_from) > 1000:
        raise Failure("the answer was spoken with speech output off")

    # The user switches speech output on in the Hint window: the answer shown is read at once.
    nodes = s.ui.nodes(HINT)
    toggle = next((nodes[i + 1][3] for i in range(len(nodes) - 1)
                   if nodes[i][1] == "Narrate answer" and nodes[i + 1][0] == "push button"), None)
    if toggle is None:
        raise Failure("the Hint window has no speech output switch: %s" % s.ui.texts(HINT))
    switched_at = speakers.mark()
    s.click_on(toggle)
    wait_for("the speech output switch was not kept",
             lambda: "tarvex.tts.enabled=true" in s.preferences_text(), 10, 0.3)
    wait_for("switching speech output on did not read the answer aloud",
             lambda: speakers.peak(switched_at) > 3000, 30, 0.3)
    s.screenshot("speech-output-on")

    # With it on, the next answer is read aloud as it arrives.
    time.sleep(6)  # the first reading ends
    asked_at = speakers.mark()
    ask_again(s)
    wait_for("the next answer was not read aloud",
             lambda: speakers.peak(asked_at) > 3000, 30, 0.3)
    streams = [c.get("application.name") for c in s.pulse_clients("sink-inputs")]
    s.log("speaking through %s" % streams)
    s.screenshot("answer-spoken")


def ask_again(s):
    """Asks once more with the hotkey: at the screen's right edge the Hint window covers the
    overlay."""
    return ask_for_answer(s, len(s.answers.requests) + 1, hotkey=True)


# ---------------------------------------------------------------- 4. résumé and job page


RESUME_LINE = "Ana Quillfeather, backend engineer, built the Zephyr cache at Orbital Freight"


def attachments(s):
    pdf = os.path.join(s.dir, "resume.pdf")
    write_pdf(pdf, RESUME_LINE)
    job = JobPage()
    s.closers.append(job.close)
    signed_in_program(s)

    s.click(OVERLAY, "Sources")
    wait_for("Sources opened no prompt sources window", lambda: s.window_visible(SOURCES), 20, 0.3)
    s.screenshot("prompt-sources")
    s.click(SOURCES, "Choose PDF")
    dialog = wait_for("Choose PDF opened no file dialog",
                      lambda: s.visible_windows("Choose PDF"), 20, 0.3)
    time.sleep(0.5)
    s.screenshot("file-dialog")
    run(["xdotool", "windowactivate", "--sync", dialog[0]])
    # Keys typed while the dialog still settles can be lost: type until its field holds the path.
    for _ in range(3):
        run(["xdotool", "key", "ctrl+a"])
        run(["xdotool", "type", "--delay", "20", pdf])
        try:
            wait_for("", lambda: any(n[0] == "text" and n[2] == pdf
                                     for n in s.ui.nodes("Choose PDF")), 5, 0.3)
            break
        except Failure:
            continue
    else:
        raise Failure("the file dialog's name field never held the path")
    run(["xdotool", "key", "Return"])
    wait_for("the résumé was not attached: %s" % s.ui.texts(SOURCES),
             lambda: "%d chars" % len(RESUME_LINE) in s.ui.texts(SOURCES), 30, 0.5)
    s.log("résumé attached: %s" % [t for t in s.ui.texts(SOURCES) if t.endswith("chars")])

    nodes = s.ui.nodes(SOURCES)
    after_title = [n for i, n in enumerate(nodes)
                   if any(m[1] == "Job (URL)" for m in nodes[:i]) and n[0] == "text"]
    if not after_title:
        raise Failure("no URL field under Job (URL): %s" % [(n[0], n[1]) for n in nodes])
    field = after_title[0][3]
    s.click_on(field)
    for _ in range(3):
        run(["xdotool", "key", "ctrl+a"])
        run(["xdotool", "type", "--delay", "10", job.url])
        try:
            wait_for("", lambda: job.url in s.ui.texts(SOURCES), 5, 0.3)
            break
        except Failure:
            continue
    else:
        raise Failure("the URL field never held the URL")
    s.click(SOURCES, "Analyze")
    wait_for("the job page was not attached: %s" % s.ui.texts(SOURCES),
             lambda: len([t for t in s.ui.texts(SOURCES)
                          if t.endswith(" chars") and t != "0 chars"]) >= 2, 30, 0.5)
    if job.hits < 1:
        raise Failure("the server never fetched the job page")
    s.screenshot("sources-attached")
    run(["xdotool", "key", "Escape"])

    start_interview(s)
    hear(s, QUESTION, s.system_sink, 0)
    text, _ = AnswerService.user_text(ask_again(s))
    for what, expected in (("résumé", RESUME_LINE), ("job text", JobPage.TEXT),
                           ("job URL", job.url)):
        if expected not in text:
            raise Failure("the answer request does not carry the %s %r: %s" % (
                what, expected, text))
    s.screenshot("answer-with-sources")


# ---------------------------------------------------------------- 5. region capture with Ctrl+E


def region_capture(s):
    # A screen whose every pixel tells its position: the capture must show the dragged region.
    pattern = subprocess.Popen([s.test_pattern_binary])
    s.procs.append(pattern)
    wait_for("the test pattern never appeared",
             lambda: run(["xdotool", "search", "--onlyvisible", "--name", "tarvex-test-pattern"])
             .stdout.split(), 20, 0.2)
    signed_in_program(s)
    start_interview(s)
    run(["xdotool", "key", "ctrl+e"])
    wait_for("Ctrl+E opened no region selection",
             lambda: run(["xdotool", "search", "--onlyvisible", "--name",
                          "tarvex region selection"]).stdout.split(), 20, 0.2)
    time.sleep(0.5)
    s.screenshot("selection")
    left, top, right, bottom = 120, 140, 420, 340
    for step in (["mousemove", str(left), str(top)], ["mousedown", "1"],
                 ["mousemove", str((left + right) // 2), str((top + bottom) // 2)],
                 ["mousemove", str(right), str(bottom)], ["mouseup", "1"]):
        run(["xdotool"] + step)
        time.sleep(0.15)
    wait_for("the selection did not close",
             lambda: not run(["xdotool", "search", "--onlyvisible", "--name",
                              "tarvex region selection"]).stdout.split(), 20, 0.2)
    request = wait_for("the capture never reached the server",
                       lambda: s.answers.requests and s.answers.requests[-1], 60, 0.3)
    _, image = AnswerService.user_text(request)
    if not image:
        raise Failure("the answer request after Ctrl+E carries no image")
    png = data_url_png(image)
    with open(os.path.join(s.artifacts, "capture-as-received.png"), "wb") as f:
        f.write(png)
    width, height, pixel = png_pixels(png)
    if (width, height) != (right - left, bottom - top):
        raise Failure("the capture is %dx%d, the dragged region %dx%d" % (
            width, height, right - left, bottom - top))
    for x, y in ((0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1),
                 (width // 2, height // 2)):
        sx, sy = left + x, top + y
        expected = (sx % 256, sy % 256, 16 * (sx // 256) + sy // 256)
        if pixel(x, y) != expected:
            raise Failure("capture pixel (%d, %d) is %s, the screen there shows %s" % (
                x, y, pixel(x, y), expected))
    wait_for("the capture's answer never reached the Hint window",
             lambda: s.window_visible(HINT) and "Suggested answer 1:" in answer_text(s), 60, 0.5)
    s.screenshot("capture-answer")
    # The next answer request still carries the capture.
    _, again = AnswerService.user_text(ask_again(s))
    if again != image:
        raise Failure("the next Get hint did not send the capture again")


# ---------------------------------------------------------------- 6. stop


def stop(s):
    signed_in_program(s)
    start_interview(s)
    hear(s, QUESTION, s.system_sink, 0)
    s.click(OVERLAY, "Stop")
    wait_for("the second click did not stop", lambda: "Start interview" in s.overlay_texts(), 30,
             0.5)
    wait_for("tarvex still records after the stop",
             lambda: not [c for c in s.pulse_clients("source-outputs")
                          if c.get("application.process.id") == str(s.program.pid)], 20, 0.5)
    if transcript_lines(s):
        raise Failure("the transcript was not cleared: %s" % transcript_lines(s))
    # Get hint folds away (or at least turns off) with the interview.
    wait_for("Get hint is still offered after the stop", lambda: get_hint_enabled(s) is not True,
             10, 0.5)
    s.screenshot("stopped")


def kept_conversations(s):
    """(first question, body) of each conversation tarvex keeps, newest first; None while there
    is no file. Read-only, as another reader would."""
    path = os.path.join(s.config_dir, "tarvex", "conversations", "conversations.sqlite")
    if not os.path.exists(path):
        return None
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
    try:
        return db.execute("SELECT first_question, body FROM conversations ORDER BY id DESC")\
            .fetchall()
    finally:
        db.close()


def conversation_kept(s):
    signed_in_program(s)
    start_interview(s)
    heard = [t for _, t in hear(s, QUESTION, s.system_sink, 0)]
    heard = [t for _, t in settled_lines(s)] or heard
    s.click(OVERLAY, "Stop")
    wait_for("the click did not stop", lambda: "Start interview" in s.overlay_texts(), 30, 0.5)
    kept = wait_for("nothing was kept after the stop", lambda: kept_conversations(s), 20, 0.5)
    if len(kept) != 1:
        raise Failure("one stopped interview, %d kept conversations" % len(kept))
    first_question, body = kept[0]
    missing = [t for t in heard if t.strip() not in body]
    if missing:
        raise Failure("the kept conversation lacks %s: %s" % (missing, body))
    folder = os.path.join(s.config_dir, "tarvex", "conversations")
    modes = (stat.S_IMODE(os.stat(folder).st_mode),
             stat.S_IMODE(os.stat(os.path.join(folder, "conversations.sqlite")).st_mode))
    if modes != (0o700, 0o600):
        raise Failure("the kept conversations are not the owner's only: %s" % [oct(m) for m in modes])
    s.click(OVERLAY, "History")
    wait_for("the History button opened no history window",
             lambda: s.window_visible(HISTORY), 20, 0.3)
    shown = first_question[:20]
    wait_for("the history window does not list the kept conversation %r: %s"
             % (shown, s.ui.texts(HISTORY)),
             lambda: any(shown in t for t in s.ui.texts(HISTORY)), 20, 0.5)
    s.screenshot("history-with-the-kept-conversation")


# ---------------------------------------------------------------- 7. dictation into another app


def dictation_text(s):
    """The latest phrase the overlay's dictation box (under its "Dictation" title) shows; ""
    while it is empty."""
    labels = [n[1] for n in s.ui.nodes(OVERLAY) if n[0] == "label"]
    if "Dictation" not in labels:
        return ""
    after = labels[labels.index("Dictation") + 1:]
    text = after[0].strip() if after else ""
    return "" if text == "…" else text


def dictation(s):
    out = os.path.join(s.dir, "pasted.txt")
    target = subprocess.Popen([s.paste_target_binary, out])
    s.procs.append(target)
    window = wait_for("the other application's window never appeared",
                      lambda: run(["xdotool", "search", "--onlyvisible", "--pid", str(target.pid)])
                      .stdout.split(), 20, 0.2)[0]
    signed_in_program(s)
    # Dictation mode is chosen in the Settings window, opened by the overlay's settings button
    # (of the two icon buttons right of the title, the left one; the right one closes).
    nodes = s.ui.nodes(OVERLAY)
    title = next((i for i, n in enumerate(nodes) if n[1] == "Tarvex"), None)
    icons = [n[3] for n in nodes[title + 1:title + 3] if n[0] == "push button"] if title else []
    if len(icons) != 2:
        raise Failure("no settings and close buttons beside the overlay's title")
    s.click_on(wait_for("the title's buttons cannot be read",
                        lambda: min(icons, key=lambda b: s.ui.centre(b)), 10, 0.5))
    wait_for("the settings button opened no Settings window",
             lambda: s.window_visible(SETTINGS), 20, 0.3)
    s.click(SETTINGS, "Dictation")
    wait_for("choosing Dictation did not switch the overlay",
             lambda: "Start dictation" in s.overlay_texts(), 20, 0.5)
    s.screenshot("dictation-mode")
    # The user works in the other application, then dictates with the hotkey.
    run(["xdotool", "windowactivate", "--sync", window])
    run(["xdotool", "mousemove", "--window", window, "200", "100", "click", "1"])
    time.sleep(0.5)
    run(["xdotool", "key", "ctrl+d"])
    wait_for("Ctrl+D did not start dictation", lambda: "Stop dictation" in s.overlay_texts(), 30,
             0.5)
    s.screenshot("dictating")
    # What the server sends after the stop is not taken: the user stops once the words show.
    shown = None
    for _ in range(3):
        s.speak(ANSWER_OF_MINE, s.mic_sink)
        try:
            shown = wait_for("", lambda: dictation_text(s), 15, 0.5)
            break
        except Failure:
            continue
    if not shown:
        raise Failure("the dictation never showed what the microphone heard")
    shown = settled(lambda: dictation_text(s))
    s.log("dictated: %r" % shown)
    run(["xdotool", "key", "ctrl+d"])
    pasted = wait_for("nothing landed in the other application",
                      lambda: os.path.exists(out) and open(out).read().strip(), 40, 0.3)
    s.log("pasted: %r" % pasted)
    s.screenshot("pasted")
    # The overlay minimises itself for the paste; the sound server shows the dictation ended.
    wait_for("tarvex still records after the second Ctrl+D",
             lambda: not [c for c in s.pulse_clients("source-outputs")
                          if c.get("application.process.id") == str(s.program.pid)], 20, 0.5)
    # Everything dictated, one phrase a line, ending with the phrase the overlay showed last.
    if pasted.splitlines()[-1].strip() != shown:
        raise Failure("the other application got %r, the overlay showed %r last" % (pasted, shown))
    clipboard = run(["xclip", "-o", "-selection", "clipboard"]).stdout
    if clipboard.strip() != pasted:
        raise Failure("the clipboard holds %r, the application got %r" % (clipboard, pasted))


# ---------------------------------------------------------------- 8. the server dies mid-interview


def speech_since(heard, since):
    """Seconds of speech in the audio the server passed on after `since`, once it settles."""
    return settled(lambda: sum(v for t, _, v in heard.segments if t > since), 6.0)


def outage(s):
    """Kills the server; returns the moment, once the overlay says it reconnects."""
    s.kill_server()
    killed = time.monotonic()
    wait_for("the overlay does not say it reconnects",
             lambda: "Переподключение…" in s.overlay_texts(), 20, 0.3)
    s.screenshot("server-down")
    return killed


def reconnect(s):
    # The server passes its audio to a stand-in recogniser that reports how much speech it got.
    heard = s.use_transcription_stand_in()
    signed_in_program(s)
    start_interview(s)
    time.sleep(2)
    before = len(transcript_lines(s))
    if before:
        raise Failure("a silent call gave a transcript: %s" % transcript_lines(s))
    address = s.address
    killed = outage(s)
    # Spoken while no server listens: only the client's buffer can carry it.
    spoken = s.speak(QUESTION, s.system_sink)
    time.sleep(max(0.0, 10 - (time.monotonic() - killed)))
    down = time.monotonic() - killed
    s.start_server(listen=address)
    back = time.monotonic()
    s.log("server back after %.1f s; %.1f s of speech were played meanwhile" % (down, spoken))
    wait_for("the speech of the outage was never transcribed",
             lambda: len(transcript_lines(s)) > before, 60, 0.5)
    # All of it, not a tail: nothing was played since the restart. (The server's segments
    # overlap and the audio is levelled and mixed, so the measure is rough.)
    received = speech_since(heard, back)
    lines = transcript_lines(s)
    s.log("after the restart %.1f s of speech reached the server; transcript %s" % (
        received, lines))
    if received < 0.6 * spoken:
        raise Failure("only %.1f s of the %.1f s spoken during the outage reached the server" % (
            received, spoken))
    if not any(t.startswith("heard ") for _, t in lines[before:]):
        raise Failure("the overlay does not show the recogniser's text: %s" % lines)
    if "Переподключение…" in s.overlay_texts():
        raise Failure("the overlay still says it reconnects")
    s.screenshot("reconnected")


def reconnect_cap(s):
    """A long outage: the client keeps only its last 16.4 s of audio, the oldest goes first."""
    heard = s.use_transcription_stand_in()
    signed_in_program(s)
    start_interview(s)
    address = s.address
    killed = outage(s)
    early = s.speak(QUESTION, s.system_sink)  # about 0 to 6 s into the outage
    time.sleep(max(0.0, 16 - (time.monotonic() - killed)))
    late = s.speak(ANSWER_OF_MINE, s.system_sink)  # about 16 to 21 s
    time.sleep(max(0.0, 22 - (time.monotonic() - killed)))
    s.start_server(listen=address)
    back = time.monotonic()
    # The back-off brings the client back within ten seconds; the 16.4 s it kept then reach
    # back past the late sentence but not to the early one.
    received = wait_for("the speech of the outage never reached the server",
                        lambda: speech_since(heard, back), 60, 0.5)
    s.log("spoken: %.1f s early, %.1f s late; %.1f s of speech reached the server after its "
          "restart" % (early, late, received))
    if received < 0.6 * late:
        raise Failure("the late sentence did not reach the server")
    if received > late + 0.5 * early:
        raise Failure("the early sentence came through too")
    s.screenshot("reconnected-after-a-long-outage")


SCENARIOS = {
    "sign_in": sign_in,
    "interview_speech": interview_speech,
    "answer_spoken": answer_spoken,
    "attachments": attachments,
    "region_capture": region_capture,
    "stop": stop,
    "conversation_kept": conversation_kept,
    "dictation": dictation,
    "reconnect": reconnect,
    "reconnect_cap": reconnect_cap,
}

if __name__ == "__main__":
    sys.exit(main(SCENARIOS))
