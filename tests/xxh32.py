"""xxHash's XXH32, written here apart from the launcher's and the build tool's copy of the
library, so that a test can compute what the store's table of sums must record."""
import struct

P1, P2, P3, P4, P5 = 2654435761, 2246822519, 3266489917, 668265263, 374761393
MASK = 0xFFFFFFFF


def _rotl(x, r):
    return ((x << r) | (x >> (32 - r))) & MASK


def xxh32(data, seed=0):
    data = bytes(data)
    length = len(data)
    at = 0
    if length >= 16:
        v = [(seed + P1 + P2) & MASK, (seed + P2) & MASK, seed & MASK, (seed - P1) & MASK]
        stripes = length // 16
        for lanes in struct.iter_unpack("<4I", data[: stripes * 16]):
            for i in range(4):
                v[i] = (_rotl((v[i] + lanes[i] * P2) & MASK, 13) * P1) & MASK
        at = stripes * 16
        h = (_rotl(v[0], 1) + _rotl(v[1], 7) + _rotl(v[2], 12) + _rotl(v[3], 18)) & MASK
    else:
        h = (seed + P5) & MASK
    h = (h + length) & MASK
    while at + 4 <= length:
        (word,) = struct.unpack_from("<I", data, at)
        h = (_rotl((h + word * P3) & MASK, 17) * P4) & MASK
        at += 4
    while at < length:
        h = (_rotl((h + data[at] * P5) & MASK, 11) * P1) & MASK
        at += 1
    h ^= h >> 15
    h = (h * P2) & MASK
    h ^= h >> 13
    h = (h * P3) & MASK
    h ^= h >> 16
    return h
