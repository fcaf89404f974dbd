#!/usr/bin/env python3
"""Signs a PE file in place with Authenticode (SHA-256), through osslsigncode.

The private key's password, if it has one, comes from the environment variable
LAUNCHER_SIGN_PASSWORD and reaches osslsigncode through a pipe (`-readpass /dev/fd/N`): it is
never written to a file and never shows in the process list. With SOURCE_DATE_EPOCH set, that
is the signing time, so that two builds of the same sources give the same signed bytes (an
RSA signature of the same digest is the same); a time-stamp server's answer differs on every
run, so a time-stamped build is not reproducible.

A key with a password that LAUNCHER_SIGN_PASSWORD does not give (or gives wrong) fails with a
message that says so, and so does a key that is not the certificate's and a time-stamp server
that gives no time stamp, each naming the setting to change; a certificate that is not valid at
the signing time gives a warning with its dates, since users' systems will not trust such a
signature. A signing prints one line: the signer's subject and the certificate's validity.

`--check` signs nothing: it refuses a key that is not the certificate's (when the key opens:
one with a password is checked only when LAUNCHER_SIGN_PASSWORD is set) and a time-stamp URL
that is no http(s) URL, so that the configure step can stop before any build.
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
import urllib.parse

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


def run_with_password(command, password, option, at, stderr):
    """(exit status, output) of `command`. A password (None for none) goes through a pipe, never
    the command line: `option(fd)` names the pipe's end, put into the command before index `at`."""
    keep = ()
    if password is not None:
        read, write = os.pipe()
        command = command[:at] + option(read) + command[at:]
        keep = (read,)
    # No terminal: a key that needs a password it was not given fails instead of prompting.
    process = subprocess.Popen(command, pass_fds=keep, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=stderr, text=True)
    if password is not None:
        os.close(read)
        # Small enough for the pipe's buffer: written before the tool reads it.
        with os.fdopen(write, "w") as pipe:
            pipe.write(password)
    output = process.communicate()[0]
    return process.returncode, output


def run_openssl(openssl, arguments, password=None):
    """openssl's output for `arguments`, or None when it fails."""
    command = [openssl, *arguments]
    status, output = run_with_password(command, password, lambda fd: ["-passin", "fd:%d" % fd], len(command),
                                       subprocess.DEVNULL)
    return output if status == 0 else None


def key_problem(openssl, cert, key, password):
    """Why `key` cannot sign with the first certificate of `cert`, or None; None too for a key
    with a password that is not given (the build, which has it, checks it then)."""
    if password is None and key_has_password(key):
        return None
    certified = run_openssl(openssl, ["x509", "-in", cert, "-noout", "-pubkey"])
    if certified is None:
        return "LAUNCHER_SIGN_CERT: %s: holds no PEM certificate that can be read" % cert
    own = run_openssl(openssl, ["pkey", "-in", key, "-pubout"], password)
    if own is None:
        if password is not None and key_has_password(key):
            return "LAUNCHER_SIGN_KEY: %s: %s does not open the key (a wrong password?)" % (key, PASSWORD_VARIABLE)
        return "LAUNCHER_SIGN_KEY: %s: holds no PEM private key that can be read" % key
    if own != certified:
        return ("LAUNCHER_SIGN_KEY: %s: not the private key of the certificate in LAUNCHER_SIGN_CERT (%s): give that "
                "certificate's key, or this key's certificate" % (key, cert))
    return None


def url_problem(url):
    """Why `url` cannot name a time-stamp server, or None."""
    try:
        parts = urllib.parse.urlsplit(url)
        parts.port  # a port that is no number raises
        good = (parts.scheme.lower() in ("http", "https") and parts.hostname
                and not re.search(r"[\s\x00-\x1f\x7f]", url))
    except ValueError:
        good = False
    if good:
        return None
    return ("LAUNCHER_SIGN_TIMESTAMP_URL: %r is no http or https URL, as an RFC 3161 time-stamp server has (such as "
            "http://timestamp.example.com); leave it empty to sign without a time stamp" % url)


def signer_line(openssl, file, cert):
    """The line that says who signed `file`: the certificate's subject and its validity."""
    subject = (run_openssl(openssl, ["x509", "-in", cert, "-noout", "-subject", "-nameopt", "RFC2253,-esc_msb"])
               or "").strip()
    subject = subject.split("=", 1)[1] if subject.startswith("subject=") else "an unknown subject"
    validity = certificate_validity(cert)
    valid = ("valid from %s to %s" % tuple(moment.strftime("%Y-%m-%d %H:%M:%S UTC") for moment in validity)
             if validity else "of unknown validity")
    return "%s: signed as %s (LAUNCHER_SIGN_CERT, %s)" % (os.path.basename(file), subject, valid)


def timestamp_failure(output):
    """osslsigncode's line on a time stamp that failed, or None when it did not say so."""
    lines = [line.strip() for line in output.splitlines()]
    if not any("timestamping failed" in line or "Time-Stamp Authority" in line for line in lines):
        return None
    return next((line for line in lines if line.startswith("HTTP failure")), "no answer")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("--osslsigncode", default="osslsigncode")
    parser.add_argument("--cert", required=True, help="PEM certificate chain, the signer's first")
    parser.add_argument("--key", required=True, help="PEM private key")
    parser.add_argument("--timestamp-url", default="", help="RFC 3161 time-stamp server")
    parser.add_argument("--openssl", default="openssl")
    parser.add_argument("--check", action="store_true", help="only check the key and the URL")
    parser.add_argument("file", nargs="?")
    args = parser.parse_args()
    password = os.environ.get(PASSWORD_VARIABLE)
    if args.check:
        problem = key_problem(args.openssl, args.cert, args.key, password)
        if not problem and args.timestamp_url:
            problem = url_problem(args.timestamp_url)
        sys.exit(problem)
    if not args.file:
        parser.error("no file to sign")

    command = [args.osslsigncode, "sign", "-certs", args.cert, "-key", args.key, "-h", "sha256"]
    if args.timestamp_url:
        command += ["-ts", args.timestamp_url]
    epoch = os.environ.get("SOURCE_DATE_EPOCH", "")
    if epoch:
        if not epoch.isdigit():
            sys.exit("SOURCE_DATE_EPOCH is not a number of seconds: " + epoch)
        command += ["-time", epoch]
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
    status, output = run_with_password(command, password, lambda fd: ["-readpass", "/dev/fd/%d" % fd], -4,
                                       subprocess.STDOUT)
    if status != 0 or not os.path.exists(signed):
        if os.path.exists(signed):
            os.remove(signed)
        if "Wrong password?" in output and password is not None:
            sys.exit("%s: signing failed: %s does not open the key %s (a wrong password?)"
                     % (args.file, PASSWORD_VARIABLE, args.key))
        # Said in the settings' terms rather than osslsigncode's (its options are not ours).
        problem = key_problem(args.openssl, args.cert, args.key, password)
        if problem:
            sys.exit("%s: signing failed: %s" % (args.file, problem))
        failure = args.timestamp_url and timestamp_failure(output)
        if failure:
            sys.exit("%s: signing failed: the time-stamp server %s gave no time stamp (%s): set "
                     "LAUNCHER_SIGN_TIMESTAMP_URL to another RFC 3161 server, or leave it empty to sign without a "
                     "time stamp" % (args.file, args.timestamp_url, failure))
        sys.stderr.write(output)
        sys.exit("%s: signing failed" % args.file)
    # osslsigncode makes its output with the default mode: the launcher keeps its own (its
    # execute bit above all, so that it still runs from a shell).
    shutil.copymode(args.file, signed)
    os.replace(signed, args.file)
    print(signer_line(args.openssl, args.file, args.cert))
    return 0


if __name__ == "__main__":
    sys.exit(main())
