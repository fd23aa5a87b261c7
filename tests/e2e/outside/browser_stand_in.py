"""Stands in for the browser that the system's URL opener starts: it does what a person does on
tarvex-server's sign-in page (loads it, fills in the account and the password, submits), then
follows the redirect back to the program's loopback listener, like a browser would.

Usage: browser_stand_in.py ACCOUNT_FILE LOG_FILE URL
ACCOUNT_FILE holds the account name and the password, one a line.
"""

import html.parser
import http.cookiejar
import sys
import urllib.parse
import urllib.request


class FormReader(html.parser.HTMLParser):
    """The first form of the page: its action and its hidden fields."""

    def __init__(self):
        super().__init__()
        self.action = None
        self.hidden = {}
        self.inputs = []
        self._in_form = False
        self._done = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if self._done:
            return
        if tag == "form":
            self.action = a.get("action")
            self._in_form = True
        elif tag == "input" and self._in_form:
            self.inputs.append(a.get("name"))
            if a.get("type") == "hidden":
                self.hidden[a["name"]] = a.get("value", "")

    def handle_endtag(self, tag):
        if tag == "form" and self._in_form:
            self._in_form = False
            self._done = True


def main():
    account_file, log_file, url = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(account_file) as f:
        name, password = f.read().splitlines()[:2]
    log = open(log_file, "a")
    log.write("opened: %s\n" % url)
    opener = urllib.request.build_opener(
        urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()))
    page = opener.open(url, timeout=20)
    form = FormReader()
    form.feed(page.read().decode("utf-8"))
    log.write("form: action=%s inputs=%s\n" % (form.action, form.inputs))
    if not form.action or "name" not in form.inputs or "password" not in form.inputs:
        log.write("no sign-in form on the page\n")
        return 1
    fields = dict(form.hidden)
    fields.update({"name": name, "password": password})
    target = urllib.parse.urljoin(page.geturl(), form.action)
    parts = urllib.parse.urlsplit(target)
    request = urllib.request.Request(
        target, data=urllib.parse.urlencode(fields).encode(),
        headers={"Content-Type": "application/x-www-form-urlencoded",
                 "Origin": "%s://%s" % (parts.scheme, parts.netloc)})
    # The server answers with a redirect to the program's listener, which the opener follows.
    landed = opener.open(request, timeout=30)
    body = landed.read().decode("utf-8", "replace")
    final = urllib.parse.urlsplit(landed.geturl())
    log.write("landed: %s://%s%s status=%d\n" % (final.scheme, final.netloc, final.path,
                                                landed.status))
    log.write("page: %s\n" % " ".join(body.split())[:300])
    return 0


if __name__ == "__main__":
    sys.exit(main())
