#!/usr/bin/env python3
"""Times the ways of writing one large entry under Wine (bench/piece_write.c), in shuffled
rounds, and prints the median of each way: what the piece size and the source of the pieces
were chosen by.

    bench/piece_write.py --exe build/windows/bench/bench_piece_write.exe --prefix DIR
        [--sizes 64,512,82472b] [--rounds 15] [--ways map:256,read:256,sum:0]
"""
import argparse
import os
import random
import statistics
import subprocess
import sys

WAYS = [("one", 0)] + [(way, kib * 1024) for way in ("map", "read") for kib in (256, 512, 1024)] + [
    ("map-bare", 262144), ("read-bare", 262144), ("sum", 0)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--sizes", default="64,512", help="MiB, or bytes with a trailing b; comma-separated")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--ways", help="way:KiB,... (default: all)")
    args = parser.parse_args()
    ways = WAYS
    if args.ways:
        ways = [(way, int(kib) * 1024) for way, kib in (item.split(":") for item in args.ways.split(","))]
    env = dict(os.environ, WINEPREFIX=os.path.abspath(args.prefix), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    work = os.path.join(args.prefix, "drive_c", "piece_write")
    os.makedirs(work, exist_ok=True)
    report = os.path.join(work, "report.txt")
    subprocess.run(["wineserver", "-p"], env=env)  # already up: fine
    for text in args.sizes.split(","):
        size = int(text[:-1]) if text.endswith("b") else int(text) << 20
        source = os.path.join(work, f"source-{text}.bin")
        if not os.path.exists(source) or os.path.getsize(source) != size:
            with open(source, "wb") as out:
                for at in range(0, size, 1 << 20):
                    out.write(os.urandom(min(1 << 20, size - at)))
        times = {way: [] for way in ways}
        deletes = {way: [] for way in ways}
        for round_ in range(args.rounds + 1):
            order = list(ways)
            random.shuffle(order)
            for way, piece in order:
                # Into a file, not a pipe: the prefix's own processes, which the first run may
                # start, would keep a pipe open.
                with open(report, "w+") as out:
                    status = subprocess.run(
                        ["wine", args.exe, f"C:\\piece_write\\source-{text}.bin", "C:\\piece_write\\out.bin",
                         way, str(piece)], env=env, stdout=out, stderr=subprocess.DEVNULL).returncode
                    out.seek(0)
                    fields = out.read().split()
                if status != 0:
                    sys.exit(f"{way} {piece}: status {status}")
                if round_ > 0:  # the first round warms the page cache
                    times[(way, piece)].append(float(fields[2]))
                    deletes[(way, piece)].append(float(fields[3]))
        print(f"{size} bytes, {args.rounds} rounds, load {os.getloadavg()[0]:.2f}")
        for way, piece in ways:
            print(f"  {way:10} {piece // 1024:5} KiB  write {statistics.median(times[(way, piece)]):9.2f} ms"
                  f"  delete {statistics.median(deletes[(way, piece)]):7.2f} ms")


if __name__ == "__main__":
    main()
