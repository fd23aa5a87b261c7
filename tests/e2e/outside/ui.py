"""Reading tarvex's windows through the accessibility bus (AT-SPI), as a screen reader would."""

import time

from common import ReadError


class Ui:
    """Reads tarvex's windows through the accessibility bus, as a screen reader would."""

    def __init__(self, pid):
        import pyatspi  # Debian's python3-pyatspi
        self.pyatspi = pyatspi
        # A busy program is asked again soon rather than waited for.
        pyatspi.setTimeout(3000, 5000)
        self.pid = pid

    def _app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.pid:
                return app
        raise ReadError("tarvex is not on the accessibility bus")

    def windows(self):
        """Top-level windows by accessible name ("tarvex" is the overlay)."""
        app = self._app()
        found = {}
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None:
                found[w.name] = w
        return found

    def nodes(self, window_name, tries=3):
        """(role, name, text, accessible) of every shown node of one window. A read that fails
        is tried again, then raises ReadError: a half-read window must never pass for one that
        lacks something."""
        for attempt in range(tries):
            try:
                return self._read(window_name)
            except Exception as e:  # the bridge's errors have no common type
                error = e
                time.sleep(0.5)
        raise ReadError("reading %s failed: %s" % (window_name, error))

    def _read(self, window_name):
        window = self.windows().get(window_name)
        if window is None:  # every window lives as long as the program; hidden ones too
            raise ReadError("no window %r on the accessibility bus" % window_name)
        out = []

        def walk(acc):
            # Hidden widgets stay in the tree; what is not shown is not read.
            if acc is not window and not acc.getState().contains(self.pyatspi.STATE_VISIBLE):
                return
            role = acc.getRoleName()
            text = ""
            if role == "text":  # editors and text boxes; a label's text is its name
                text = acc.queryText().getText(0, -1)
            out.append((role, acc.name or "", text or "", acc))
            for i in range(acc.childCount):
                child = acc.getChildAtIndex(i)
                if child is not None:
                    walk(child)

        walk(window)
        return out

    def dump(self, window_name):
        """Every node of a window, hidden ones too, with the states a failure is read by."""
        window = self.windows().get(window_name)
        if window is None:
            return "no window %r" % window_name
        states = (("visible", self.pyatspi.STATE_VISIBLE), ("showing", self.pyatspi.STATE_SHOWING),
                  ("enabled", self.pyatspi.STATE_ENABLED))
        lines = []

        def walk(acc, depth):
            state = acc.getState()
            flags = ",".join(n for n, s in states if state.contains(s))
            lines.append("%s%s %r [%s]" % ("  " * depth, acc.getRoleName(), acc.name or "", flags))
            for i in range(acc.childCount):
                child = acc.getChildAtIndex(i)
                if child is not None:
                    walk(child, depth + 1)

        walk(window, 0)
        return "\n".join(lines)

    def texts(self, window_name):
        return [n[1] or n[2] for n in self.nodes(window_name) if n[1] or n[2]]

    def find(self, window_name, role, name):
        for r, n, _, acc in self.nodes(window_name):
            if r == role and n == name:
                return acc
        return None

    def centre(self, acc):
        try:
            x, y, w, h = acc.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        except Exception as e:  # a busy program; asked again by the caller's wait
            raise ReadError("reading a position failed: %s" % e)
        return x + w // 2, y + h // 2

    def showing(self, acc):
        return acc.getState().contains(self.pyatspi.STATE_SHOWING)
