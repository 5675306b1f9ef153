#!/usr/bin/env python3
"""Moves the islands and ships of the world-drawing fuzz seeds onto a small map.

Every fuzz input is drawn at every zoom and rotation, so the map's size is the
seed's cost: at the far zoom a 640 x 400 view shows the whole map. This keeps
each seed's content (islands, towns, ships, state) and moves the islands' top
left corners and the ships' cells to the places given below, sets the map
size chunk and writes the checksum chunk anew where the seed's was right.
The map size chunk goes first: a mutation that cuts the file's end then
keeps it, where without it the world is the default 500 x 350 tiles and
such an input costs some five times a whole seed.

    tools/seeds/small_world_seeds.py fuzz/corpus/fuzz_world_draw/*
"""
import struct
import sys

MAP_SIZE = (32, 24)
# Island number -> new top left; ship name -> new cell.
ISLANDS = {1: (2, 2), 2: (20, 3)}
SHIPS = {b"Wellenreiter": (16, 17), b"Seeadler": (27, 16)}
SHIP_RECORD = 436


def read_chunks(data):
    chunks, at = [], 0
    while at < len(data):
        name = data[at:at + 16].split(b"\0")[0].decode("latin1")
        size = struct.unpack_from("<I", data, at + 16)[0]
        chunks.append([name, bytearray(data[at + 20:at + 20 + size])])
        at += 20 + size
    return chunks


def checksum(payload):
    words = len(payload) // 4
    return sum(struct.unpack_from("<%dI" % words, payload)) & 0xFFFFFFFF


def sum_before_close(chunks):
    total = 0
    for name, payload in chunks:
        if name == "WIFF":
            return total, payload
        total = (total + checksum(payload)) & 0xFFFFFFFF
    return total, None


def move(chunks):
    for name, payload in chunks:
        if name.startswith("INSEL") and name != "INSELHAUS" and len(payload) >= 8:
            place = ISLANDS.get(payload[0])
            if place:
                struct.pack_into("<HH", payload, 4, *place)
        elif name == "SHIP4":
            for at in range(0, len(payload) - SHIP_RECORD + 1, SHIP_RECORD):
                place = SHIPS.get(bytes(payload[at:at + 28]).split(b"\0")[0])
                if place:
                    struct.pack_into("<HH", payload, at + 28, *place)
        elif name == "TAVROMAP":
            struct.pack_into("<II", payload, 0, *MAP_SIZE)


def write(chunks):
    out = bytearray()
    for name, payload in chunks:
        out += name.encode("latin1").ljust(16, b"\0") + struct.pack("<I", len(payload)) + payload
    return bytes(out)


def main(paths):
    for path in paths:
        with open(path, "rb") as f:
            chunks = read_chunks(f.read())
        total, close = sum_before_close(chunks)
        was_right = close is not None and struct.unpack_from("<I", close)[0] == total
        move(chunks)
        chunks.sort(key=lambda chunk: chunk[0] != "TAVROMAP")
        if was_right:
            total, close = sum_before_close(chunks)
            struct.pack_into("<I", close, 0, total)
        with open(path, "wb") as f:
            f.write(write(chunks))


if __name__ == "__main__":
    main(sys.argv[1:])
