#!/usr/bin/env python3
"""Serves a folder over http on 127.0.0.1, on a free port that it prints as its first line,
until it is stopped. Used to put the demo portal on a loopback web server.
    scripts/serve_dir.py DIR
"""
import functools
import http.server
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                        functools.partial(QuietHandler, directory=sys.argv[1]))
httpd.daemon_threads = True
print(httpd.server_address[1], flush=True)
try:
    httpd.serve_forever()
except KeyboardInterrupt:
    pass
