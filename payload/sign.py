#!/usr/bin/env python3
"""Signs a PE file in place with Authenticode (SHA-256), through osslsigncode.

The private key's password, if it has one, comes from the environment variable
LAUNCHER_SIGN_PASSWORD and reaches osslsigncode through a pipe (`-readpass /dev/fd/N`): it is
never written to a file and never shows in the process list. With SOURCE_DATE_EPOCH set, that
is the signing time, so that two builds of the same sources give the same signed bytes (an
RSA signature of the same digest is the same); a time-stamp server's answer differs on every
run, so a time-stamped build is not reproducible.
"""
import argparse
import os
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--osslsigncode", default="osslsigncode")
    parser.add_argument("--cert", required=True, help="PEM certificate chain, the signer's first")
    parser.add_argument("--key", required=True, help="PEM private key")
    parser.add_argument("--timestamp-url", default="", help="RFC 3161 time-stamp server")
    parser.add_argument("file")
    args = parser.parse_args()

    command = [args.osslsigncode, "sign", "-certs", args.cert, "-key", args.key, "-h", "sha256"]
    if args.timestamp_url:
        command += ["-ts", args.timestamp_url]
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if epoch:
        if not epoch.isdigit():
            sys.exit("SOURCE_DATE_EPOCH is not a number of seconds: " + epoch)
        command += ["-time", epoch]

    signed = args.file + ".signed"
    if os.path.exists(signed):
        os.remove(signed)
    command += ["-in", args.file, "-out", signed]
    password = os.environ.get("LAUNCHER_SIGN_PASSWORD")
    keep = ()
    if password is not None:
        read, write = os.pipe()
        command[-4:-4] = ["-readpass", "/dev/fd/%d" % read]
        keep = (read,)
    # No terminal: a key that needs a password it was not given fails instead of prompting.
    process = subprocess.Popen(command, pass_fds=keep, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
    if password is not None:
        os.close(read)
        # Small enough for the pipe's buffer: written before osslsigncode reads it.
        with os.fdopen(write, "w") as pipe:
            pipe.write(password)
    output = process.communicate()[0]
    if process.returncode != 0 or not os.path.exists(signed):
        sys.stderr.write(output)
        if os.path.exists(signed):
            os.remove(signed)
        sys.exit("%s: signing failed" % args.file)
    os.replace(signed, args.file)
    return 0


if __name__ == "__main__":
    sys.exit(main())
