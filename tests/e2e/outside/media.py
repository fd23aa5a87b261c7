"""Reading what the program and the server produce: PNG images, WAV audio, what a PulseAudio sink
plays."""

import base64
import os
import subprocess
import zlib

from common import Failure


def voiced_seconds(pcm, rate):
    """Seconds of 20 ms frames of 16-bit mono PCM that carry sound (RMS above a quiet floor)."""
    samples = memoryview(pcm[:len(pcm) - len(pcm) % 2]).cast("h")
    frame = rate // 50
    voiced = 0
    for at in range(0, len(samples) - frame + 1, frame):
        part = samples[at:at + frame]
        if sum(v * v for v in part) / frame > 300 * 300:
            voiced += 1
    return voiced / 50.0


def wav_pcm(data):
    """(sample rate, PCM bytes) of a 16-bit mono WAV file."""
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise Failure("not a WAV file")
    at, rate = 12, 0
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if kind == b"fmt ":
            rate = int.from_bytes(data[at + 12:at + 16], "little")
        elif kind == b"data":
            return rate, data[at + 8:at + 8 + size]
        at += 8 + size
    raise Failure("a WAV file without data")


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("not a PNG")
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def png_pixels(data):
    """(width, height, pixel(x, y) -> (r, g, b)) of an 8-bit RGB or RGBA PNG."""
    width, height = png_size(data)
    depth, colour = data[24], data[25]
    if depth != 8 or colour not in (2, 6):
        raise Failure("unexpected PNG format: depth %d, colour type %d" % (depth, colour))
    step = 3 if colour == 2 else 4
    at, idat = 8, b""
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        if data[at + 4:at + 8] == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * step
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = prev[i]
            c = prev[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, lambda x, y: tuple(rows[y][x * step:x * step + 3])


def data_url_png(url):
    prefix = "data:image/png;base64,"
    if not url.startswith(prefix):
        raise Failure("the image is not a PNG data URL: %s" % url[:40])
    return base64.b64decode(url[len(prefix):])


class SinkRecording:
    """What a PulseAudio sink plays, recorded from its monitor as 16 kHz mono samples."""

    RATE = 16000

    def __init__(self, sink, path):
        self.path = path
        self.proc = subprocess.Popen(["parec", "--device=%s.monitor" % sink, "--format=s16le",
                                      "--rate=%d" % self.RATE, "--channels=1", "--raw", path])

    def mark(self):
        """A position in the recording: its length so far in bytes."""
        try:
            return os.path.getsize(self.path)
        except FileNotFoundError:
            return 0

    def peak(self, since=0, until=None):
        """The largest sample magnitude between two marks (0 to 32768)."""
        with open(self.path, "rb") as f:
            f.seek(since - since % 2)
            data = f.read() if until is None else f.read(max(0, until - since))
        samples = memoryview(data[:len(data) - len(data) % 2]).cast("h")
        return max((abs(v) for v in samples), default=0)
