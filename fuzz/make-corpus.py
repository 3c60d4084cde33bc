#!/usr/bin/env python3
"""Writes the seed corpus of OSCDecodeFuzz: datagrams as an X32 console sends them."""
import pathlib
import struct

out = pathlib.Path(__file__).resolve().parent / "corpus" / "OSCDecodeFuzz"


def osc_string(text):
    data = text.encode() + b"\0"
    return data + b"\0" * (-len(data) % 4)


def blob(data):
    return struct.pack(">I", len(data)) + data + b"\0" * (-len(data) % 4)


def message(address, tags, *arguments):
    return osc_string(address) + osc_string("," + tags) + b"".join(arguments)


def bundle(*elements):
    body = b"".join(struct.pack(">i", len(e)) + e for e in elements)
    return osc_string("#bundle") + struct.pack(">Q", 1) + body


fader = message("/ch/01/mix/fader", "f", struct.pack(">f", 0.75))
name = message("/ch/01/config/name", "s", osc_string("Kick In"))
on = message("/ch/01/mix/on", "i", struct.pack(">i", 1))
# "/meters/0": a little-endian count, then 70 little-endian floats.
meters = message("/meters/0", "b", blob(struct.pack("<I", 70) + b"".join(struct.pack("<f", i / 70) for i in range(70))))
# "/meters/15": a count, then 100 little-endian int16 values in 1/256 dB.
analyser = message("/meters/15", "b", blob(struct.pack("<I", 50) + b"".join(struct.pack("<h", -256 * i) for i in range(100))))
xinfo = message("/xinfo", "ssss", osc_string("127.0.0.1"), osc_string("X32-01"), osc_string("X32"), osc_string("4.06"))
other_tags = message("/t", "hdTFNIS", struct.pack(">q", 2**32 + 5), struct.pack(">d", 0.1), osc_string("sym"))

seeds = {
    "fader": fader,
    "name": name,
    "meters0": meters,
    "meters15": analyser,
    "xinfo": xinfo,
    "xremote": osc_string("/xremote") + osc_string(","),
    "other-tags": other_tags,
    "nested-bundle": bundle(bundle(fader, name), on, bundle(bundle(meters))),
    # Many small sub-bundles in one datagram (about 64 KB).
    "many-sub-bundles": bundle(*[bundle(message("/a", ""), on) for _ in range(1080)]),
    # Type tags that take no bytes (true), filling a datagram: tens of thousands of arguments.
    "true-tags": message("/t", "T" * 65000),
}

out.mkdir(parents=True, exist_ok=True)
for seed, data in seeds.items():
    (out / seed).write_bytes(data)
