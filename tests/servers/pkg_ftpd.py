#!/usr/bin/env python3
"""A minimal FTP server for the fetch tests: passive-mode RETR from a root
directory on 127.0.0.1, any login accepted. Every command line it receives is
appended to LOG (one per line, as received), so a test can check the user name
and password that the client sent.

usage: pkg_ftpd.py ROOT LOG [PORT]
"""
import os
import socket
import sys


def serve(conn, root, log):
    rfile = conn.makefile("rb")

    def reply(text):
        conn.sendall((text + "\r\n").encode())

    def resolve(arg):
        path = os.path.normpath(os.path.join(root, arg.lstrip("/")))
        return path if path.startswith(root) else None

    data = None
    reply("220 test ftp")
    while True:
        line = rfile.readline()
        if not line:
            break
        text = line.decode("utf-8", "surrogateescape").rstrip("\r\n")
        with open(log, "a", encoding="utf-8", errors="surrogateescape") as out:
            out.write(text + "\n")
        cmd, _, arg = text.partition(" ")
        cmd = cmd.upper()
        if cmd == "USER":
            reply("331 password please")
        elif cmd == "PASS":
            reply("230 logged in")
        elif cmd == "TYPE":
            reply("200 type set")
        elif cmd in ("PASV", "EPSV"):
            if data is not None:
                data.close()
            data = socket.socket()
            data.bind(("127.0.0.1", 0))
            data.listen(1)
            port = data.getsockname()[1]
            if cmd == "PASV":
                reply("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port >> 8, port & 255))
            else:
                reply("229 Entering Extended Passive Mode (|||%d|)" % port)
        elif cmd == "SIZE":
            path = resolve(arg)
            if path and os.path.isfile(path):
                reply("213 %d" % os.path.getsize(path))
            else:
                reply("550 no such file")
        elif cmd == "RETR":
            path = resolve(arg)
            if not path or not os.path.isfile(path) or data is None:
                reply("550 no such file")
                continue
            reply("150 opening data connection")
            dconn, _ = data.accept()
            with open(path, "rb") as src:
                dconn.sendall(src.read())
            dconn.close()
            data.close()
            data = None
            reply("226 transfer complete")
        elif cmd == "QUIT":
            reply("221 bye")
            break
        else:
            reply("502 not implemented")
    conn.close()


def main():
    root = os.path.realpath(sys.argv[1])
    log = sys.argv[2]
    port = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", port))
    srv.listen(4)
    while True:
        conn, _ = srv.accept()
        try:
            serve(conn, root, log)
        except OSError:
            conn.close()


if __name__ == "__main__":
    main()
