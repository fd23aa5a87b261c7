"""Stand-ins on loopback for what surrounds tarvex-server: the OpenAI-compatible answer and
transcription services it calls, and a job posting on a web server; and a résumé PDF."""

import http.server
import json
import os
import threading
import time

from media import voiced_seconds, wav_pcm


class _Recorder(http.server.ThreadingHTTPServer):
    daemon_threads = True


def _serve(handler):
    server = _Recorder(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class AnswerService:
    """An OpenAI-compatible chat endpoint that tarvex-server calls for answers: it keeps every
    request it receives, which is what the server made of the client's "get_answer"."""

    def __init__(self, artifacts):
        self.requests = []
        self.artifacts = artifacts
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                try:
                    request = json.loads(body)
                except ValueError:
                    request = {"unparsed": body.decode("utf-8", "replace")}
                outer.requests.append(request)
                with open(os.path.join(outer.artifacts, "answer-requests.json"), "w") as f:
                    json.dump(outer.requests, f, ensure_ascii=False, indent=1)
                answer = "Suggested answer %d: describe the cache you built and why." % len(
                    outer.requests)
                reply = json.dumps({"choices": [{"message": {"role": "assistant",
                                                             "content": answer}}]}).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

        self.server = _serve(Handler)
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]

    def close(self):
        self.server.shutdown()
        self.server.server_close()

    @staticmethod
    def user_text(request):
        """The user message's text and the data URL of its image, if any."""
        user = request["messages"][-1]["content"]
        if isinstance(user, str):
            return user, None
        text = "".join(p.get("text", "") for p in user if p.get("type") == "text")
        images = [p["image_url"]["url"] for p in user if p.get("type") == "image_url"]
        return text, images[0] if images else None


class TranscriptionService:
    """An OpenAI-compatible transcription endpoint for tarvex-server: it keeps each segment of
    audio the server passes on, with the time it came, and answers with how much speech the
    segment held, so the transcript says what audio reached the server."""

    def __init__(self, artifacts):
        self.artifacts = artifacts
        self.segments = []  # (monotonic time, seconds of audio, seconds of speech)
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                start = body.find(b"RIFF")
                rate, pcm = wav_pcm(body[start:]) if start >= 0 else (16000, b"")
                voiced = voiced_seconds(pcm, rate)
                outer.segments.append((time.monotonic(), len(pcm) / 2 / rate, voiced))
                with open(os.path.join(outer.artifacts, "transcription-segments.txt"), "a") as f:
                    f.write("%.2f %.2f s of audio, %.2f s of speech\n" % outer.segments[-1])
                text = "heard %.1f seconds of speech" % voiced if voiced else ""
                reply = json.dumps({"text": text}).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

        self.server = _serve(Handler)
        self.url = "http://127.0.0.1:%d" % self.server.server_address[1]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class JobPage:
    """A job posting on a loopback web server."""

    TEXT = "Senior Widget Engineer at Quillfeather Labs. You will tune gyroscope firmware."

    def __init__(self):
        page = ("<html><head><title>Job</title></head><body><h1>Senior Widget Engineer</h1>"
                "<p>%s</p></body></html>" % self.TEXT).encode()
        self.hits = 0
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                outer.hits += 1
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

        self.server = _serve(Handler)
        self.url = "http://127.0.0.1:%d/jobs/widget-engineer" % self.server.server_address[1]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def write_pdf(path, line):
    """A one-page PDF with one line of Helvetica text."""
    stream = ("BT /F1 14 Tf 72 720 Td (%s) Tj ET" % line).encode("latin-1")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        out += b"%010d 00000 n \n" % o
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)
