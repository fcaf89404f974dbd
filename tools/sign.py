#!/usr/bin/env python3
"""Signs a PE file in place with Authenticode (SHA-256), through osslsigncode.

The private key's password, if it has one, comes from the environment variable
LAUNCHER_SIGN_PASSWORD and reaches osslsigncode through a pipe (`-readpass /dev/fd/N`): it is
never written to a file and never shows in the process list. With SOURCE_DATE_EPOCH set, that
is the signing time, so that two builds of the same sources give the same signed bytes (an
RSA signature of the same digest is the same); a time-stamp server's answer differs on every
run, so a time-stamped build is not reproducible.

A key with a password that LAUNCHER_SIGN_PASSWORD does not give (or gives wrong) fails with a
message that says so; a certificate that is not valid at the signing time gives a warning with
its dates, since users' systems will not trust such a signature.
"""
import argparse
import base64
import binascii
import datetime
import os
import re
import shutil
import subprocess
import sys
import time

PASSWORD_VARIABLE = "LAUNCHER_SIGN_PASSWORD"


def key_has_password(path):
    """True for a PEM key that is encrypted (PKCS #8 or OpenSSL's traditional form)."""
    try:
        with open(path, "rb") as f:
            text = f.read()
    except OSError:
        return False
    return b"-----BEGIN ENCRYPTED PRIVATE KEY-----" in text or b"Proc-Type: 4,ENCRYPTED" in text


def _der(data, offset):
    """The tag of the DER element at `offset`, and where its contents start and end."""
    tag, length = data[offset], data[offset + 1]
    offset += 2
    if length & 0x80:
        count = length & 0x7F
        length = int.from_bytes(data[offset:offset + count], "big")
        offset += count
    if offset + length > len(data):
        raise ValueError("a DER element runs past the end")
    return tag, offset, offset + length


def _time(data, start, end, tag):
    text = data[start:end].decode("ascii")
    if tag == 0x17:  # UTCTime: two-digit years, 1950 to 2049
        text = ("19" if int(text[:2]) >= 50 else "20") + text
    moment = datetime.datetime.strptime(text, "%Y%m%d%H%M%SZ")
    return moment.replace(tzinfo=datetime.timezone.utc)


def certificate_validity(path):
    """The first certificate's notBefore and notAfter in a PEM file, or None when it has none
    that can be read (osslsigncode then says what is wrong)."""
    try:
        with open(path, "r", encoding="ascii", errors="replace") as f:
            found = re.search(r"-----BEGIN CERTIFICATE-----(.*?)-----END CERTIFICATE-----", f.read(), re.S)
        if not found:
            return None
        data = base64.b64decode("".join(found.group(1).split()))
        _, start, _ = _der(data, 0)              # Certificate
        _, start, end = _der(data, start)        # TBSCertificate
        tag, first, after = _der(data, start)    # [0] version, else the serial number
        if tag == 0xA0:
            tag, first, after = _der(data, after)
        for _ in range(2):                       # the signature algorithm, the issuer
            tag, first, after = _der(data, after)
        _, first, end = _der(data, after)        # Validity
        tag, start, stop = _der(data, first)
        not_before = _time(data, start, stop, tag)
        tag, start, stop = _der(data, stop)
        return not_before, _time(data, start, stop, tag)
    except (OSError, ValueError, IndexError, binascii.Error):
        return None


def validity_warning(cert, signing_time):
    """The build's warning for a certificate that is not valid at `signing_time`, or None."""
    validity = certificate_validity(cert)
    if validity is None:
        return None
    not_before, not_after = validity
    moment = datetime.datetime.fromtimestamp(signing_time, datetime.timezone.utc)
    if not_before <= moment <= not_after:
        return None
    state = "has expired" if moment > not_after else "is not yet valid"
    return ("warning: LAUNCHER_SIGN_CERT: %s: the certificate %s at the signing time %s (it is valid from %s "
            "to %s); users' systems will not trust the signature"
            % (cert, state, moment.strftime("%Y-%m-%d %H:%M:%S UTC"), not_before.strftime("%Y-%m-%d %H:%M:%S UTC"),
               not_after.strftime("%Y-%m-%d %H:%M:%S UTC")))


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
    password = os.environ.get(PASSWORD_VARIABLE)
    if password is None and key_has_password(args.key):
        sys.exit("%s: signing failed: the key has a password, and %s is not set in the build's environment"
                 % (args.key, PASSWORD_VARIABLE))
    warning = validity_warning(args.cert, int(epoch) if epoch else time.time())
    if warning:
        print(warning, file=sys.stderr)

    signed = args.file + ".signed"
    if os.path.exists(signed):
        os.remove(signed)
    command += ["-in", args.file, "-out", signed]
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
        if os.path.exists(signed):
            os.remove(signed)
        if "Wrong password?" in output and password is not None:
            sys.exit("%s: signing failed: %s does not open the key %s (a wrong password?)"
                     % (args.file, PASSWORD_VARIABLE, args.key))
        sys.stderr.write(output)
        sys.exit("%s: signing failed" % args.file)
    # osslsigncode makes its output with the default mode: the launcher keeps its own (its
    # execute bit above all, so that it still runs from a shell).
    shutil.copymode(args.file, signed)
    os.replace(signed, args.file)
    return 0


if __name__ == "__main__":
    sys.exit(main())
