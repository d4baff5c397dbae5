#!/usr/bin/env python3
"""The demo portal's scripts run in the classic Windows browser control (IE11 document mode).

Parses every .js file and every inline <script> of the .html files with a real ES5 parser
(acorn --ecma5), then looks through the tokens for library features that engine lacks, and
through the style sheets for CSS it does not know. Usage: check_es5.py ACORN PORTAL_DIR
"""
import glob
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile

# Globals and methods newer than that engine; a parse alone cannot see them.
MISSING_GLOBALS = {"URLSearchParams", "Promise", "fetch", "Symbol", "Proxy", "Reflect"}
MISSING_METHODS = {"hypot", "trunc", "sign", "includes", "startsWith", "endsWith", "padStart",
                   "padEnd", "findIndex"}
MISSING_STATICS = {("Object", "assign"), ("Object", "entries"), ("Object", "values"),
                   ("Array", "from"), ("Array", "of"), ("Number", "isNaN")}
# CSS properties it does not know that the portal would otherwise use for layout (flex `gap`
# among them: the boxes there would touch).
MISSING_CSS = re.compile(r"(?<![-\w])(inset|aspect-ratio|gap|row-gap|column-gap)\s*:")


class Scripts(html.parser.HTMLParser):
    """Inline scripts and style sheets of a page, with the line each starts on."""

    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.scripts, self.styles, self._in = [], [], None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "script" and "src" not in attrs:
            self._in = ("script", self.getpos()[0], [])
        elif tag == "style":
            self._in = ("style", self.getpos()[0], [])
        if attrs.get("style"):
            self.styles.append((self.getpos()[0], attrs["style"] + ";"))

    def handle_data(self, data):
        if self._in:
            self._in[2].append(data)

    def handle_endtag(self, tag):
        if self._in and tag == self._in[0]:
            kind, line, parts = self._in
            (self.scripts if kind == "script" else self.styles).append((line, "".join(parts)))
            self._in = None


def check_script(acorn, name, source):
    problems = []
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False, encoding="utf-8") as f:
        f.write(source)
        path = f.name
    try:
        run = subprocess.run([acorn, "--ecma5", "--tokenize", path], capture_output=True,
                             text=True)
    finally:
        os.unlink(path)
    if run.returncode != 0:
        message = run.stderr.strip().replace(path, name)
        return [f"{name}: not ES5: {message}"]
    tokens = [(t["type"]["label"], t["value"] if isinstance(t.get("value"), str) else None)
              for t in json.loads(run.stdout)]
    for i, (label, value) in enumerate(tokens):
        if label != "name":
            continue
        before = tokens[i - 1] if i >= 1 else (None, None)
        owner = tokens[i - 2] if i >= 2 else (None, None)
        if before[0] == ".":
            if value in MISSING_METHODS or (owner[1], value) in MISSING_STATICS:
                problems.append(f"{name}: .{value} is missing in the classic browser control")
        elif value in MISSING_GLOBALS:
            problems.append(f"{name}: {value} is missing in the classic browser control")
        elif value == "URL" and before == ("new", "new"):
            problems.append(f"{name}: new URL() is missing in the classic browser control")
    return problems


def check_css(name, text):
    return [f"{name}: CSS '{m.group(1)}' is unknown to the classic browser control"
            for m in MISSING_CSS.finditer(re.sub(r"/\*.*?\*/", "", text, flags=re.S))]


def main():
    acorn, portal = sys.argv[1], sys.argv[2]
    problems, checked = [], 0
    for path in sorted(glob.glob(os.path.join(portal, "*.js"))):
        with open(path, encoding="utf-8") as f:
            problems += check_script(acorn, os.path.basename(path), f.read())
        checked += 1
    for path in sorted(glob.glob(os.path.join(portal, "*.html")) +
                       glob.glob(os.path.join(portal, "*.css"))):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        base = os.path.basename(path)
        if path.endswith(".css"):
            problems += check_css(base, text)
            continue
        page = Scripts()
        page.feed(text)
        for line, source in page.scripts:
            problems += check_script(acorn, f"{base} (script at line {line})", source)
            checked += 1
        for line, css in page.styles:
            problems += check_css(f"{base} (style at line {line})", css)
    for p in problems:
        print(p)
    print(f"{checked} scripts checked, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
