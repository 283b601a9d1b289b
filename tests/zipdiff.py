#!/usr/bin/env python3
"""Zips for the differential test of the page's zip reader (zipdiff.mjs).

    python3 zipdiff.py SEED COUNT OUTDIR [--only I] [--jobs N]

Makes COUNT zips, numbered from 0, each from its own recipe: which tool
makes it (Python's zipfile, to a file or to a stream that can't seek; zip,
to a file, to a pipe or from standard input; bsdtar), what its entries
hold (random bytes, 0xFF runs, whole images, tracks, bytes holding the zip
signatures, a zip within, empty entries, folders), and what is done to it
afterwards (mostly nothing; a flipped data byte, a wrong checksum, size or
method in the directory, a cut, junk before or after, a name that the
directory and the local header tell differently, a name held twice, a
wrong count of entries). Zip I's recipe and bytes come from
random.Random("zipdiff SEED I") alone, so --only I makes that one zip again
by itself, whatever COUNT; only the times a tool stamps of its own (zip
reading standard input, bsdtar's change time, a folder's access time) may
differ from one making to the next. --jobs makes N zips at a time (4).

For each zip it writes OUTDIR/NNNN.zip and OUTDIR/NNNN.json: the recipe,
as words and numbers, and what Python's zipfile makes of it (see
pythonverdict): either {"refused": why}, or {"entries": [[name, size,
sha256], ...]} in the directory's order, folders among them, with no
bytes. It prints each zip's number on standard output once both files
are written, and a line of progress on standard error every few seconds.

A zip whose tool isn't installed is not made: its .json says
{"skipped": why}. With CI=true a missing tool is a failure instead: the
script stops with status 1 before making anything.
"""

import copy
import hashlib
import io
import json
import multiprocessing
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import warnings
import zipfile
import zlib

# The sizes of what the page reads: a disk image and one of its tracks.
IMAGE_SIZE = 143360
TRACK_SIZE = 4096

# The four signatures a reader may be fooled by, inside an entry's bytes.
SIGNATURES = (b"PK\x03\x04", b"PK\x01\x02", b"PK\x07\x08", b"PK\x05\x06")

# Every file the tools make gets this time, so that a zip comes out the
# same each time its recipe is made.
FIXED_TIME = 978350400  # 2001-01-01 12:00 UTC
FIXED_DATE_TIME = (2001, 1, 1, 12, 0, 0)

# The password of the encrypted zips.
PASSWORD = "pw"

# The zips with more entries than a plain end record can count: zip I is
# one of them when I % MANY_PERIOD is a key, with that many tiny entries.
# Early in the run, so that they are read while the others are made.
MANY_PERIOD = 2000
MANY = {7: 70000, 1007: 65535}

# How many entries a recipe writes down; the rest are alike.
SHOWN_ENTRIES = 50

# A zip of more entries than this holds only small ones.
CROWDED = 8

# Fields of the headers, as offsets from each header's signature.
LOCAL_HEADER_SIZE = 30
CENTRAL_HEADER_SIZE = 46
END_RECORD_SIZE = 22
LOCAL_METHOD = 8
LOCAL_CRC = 14
LOCAL_SIZES = 18
LOCAL_NAME_LENGTH = 26
CENTRAL_METHOD = 10
CENTRAL_CRC = 16
CENTRAL_COMPRESSED = 20
CENTRAL_SIZE = 24
CENTRAL_NAME_LENGTH = 28
CENTRAL_NAME = 46
END_COUNT_DISK = 8
END_COUNT = 10
ZIP64_LOCATOR = b"PK\x06\x07"
ZIP64_LOCATOR_SIZE = 20
NO_32BIT_SIZE = 0xFFFFFFFF
NO_16BIT_COUNT = 0xFFFF
DEFLATE64 = 9
UTF8_FLAG = 0x800

# How often each tool makes a zip, each kind of content fills an entry and
# each change is made to the finished zip, out of the sum of each table.
MAKERS = {
    "python": 30,
    "python-stream": 12,
    "zip": 22,
    "zip-pipe": 8,
    "zip-stdin": 5,
    "bsdtar": 23,
}
CONTENTS = {
    "random": 30,
    "ff": 8,
    "zeros": 4,
    "text": 10,
    "track": 8,
    "image": 2,
    "signatures": 14,
    "innerzip": 3,
    "empty": 8,
    "folder": 8,
}
MUTATIONS = {
    "none": 52,
    "flip": 8,
    "crc": 3,
    "truncate": 7,
    "prepend": 6,
    "append": 2,
    "cdname": 4,
    "lhname": 3,
    "twin": 3,
    "cdsize": 3,
    "cdcompressed": 2,
    "lhfields": 3,
    "count": 2,
    "deflate64": 2,
}
# Names the tools give entries, some of them beyond ASCII.
FOLDERS = ["", "", "", "disk/", "disk/b/", "tracks/"]
ENDINGS = [".dsk", ".p6", ".po", ".bin", "", ".txt"]
WIDE_NAMES = ["café", "ÜBER", "дискета", "トラック", "naïve"]

TOOLS = {"zip": "zip", "zip-pipe": "zip", "zip-stdin": "zip", "bsdtar": "bsdtar"}


def pick(rng, table):
    """One key of table, as often as its weight says."""
    return rng.choices(list(table), weights=list(table.values()))[0]


def smallsize(rng, crowded):
    """A size for an entry: mostly small, now and then a few kilobytes;
    never more than a few dozen bytes in a crowded zip."""
    if crowded:
        return rng.randrange(1, 64)
    return rng.choice([rng.randrange(1, 64), rng.randrange(64, 2048), rng.randrange(2048, 12000)])


def content(rng, kind, crowded):
    """The bytes of an entry of kind, and their description. A crowded
    zip's entries are all small: no images, no tracks."""
    if crowded and kind in ("image", "track"):
        kind = "random"
    if kind == "random":
        size = smallsize(rng, crowded)
        return rng.randbytes(size), f"{size} random bytes"
    if kind == "ff":
        size = rng.choice([1, TRACK_SIZE, smallsize(rng, crowded)])
        return b"\xff" * size, f"{size} bytes of 0xFF"
    if kind == "zeros":
        size = smallsize(rng, crowded)
        return bytes(size), f"{size} zero bytes"
    if kind == "text":
        line = "".join(rng.choice("abc DEF 0123\n") for _ in range(rng.randrange(1, 80)))
        data = (line * rng.randrange(1, 4 if crowded else 200)).encode()
        return data, f"{len(data)} bytes of repeated text"
    if kind == "track":
        return rng.randbytes(TRACK_SIZE), f"a track of {TRACK_SIZE} random bytes"
    if kind == "image":
        # Sectors of random bytes between runs of 0xFF and of zeros, as a
        # disk image has, so that deflate finds something to do.
        parts = [rng.choice([b"\xff" * 256, bytes(256), rng.randbytes(256)]) for _ in range(IMAGE_SIZE // 256)]
        return b"".join(parts), f"an image of {IMAGE_SIZE} bytes"
    if kind == "signatures":
        data = bytearray(rng.randbytes(smallsize(rng, crowded) + 24))
        held = []
        for _ in range(rng.randrange(1, 6)):
            signature = rng.choice(SIGNATURES)
            at = rng.randrange(len(data) - 4)
            data[at : at + 4] = signature
            held.append(f"{signature[2]:02x}{signature[3]:02x}@{at}")
        # Now and then an end record, whole, at the very end.
        if rng.random() < 0.3:
            data += SIGNATURES[3] + rng.randbytes(END_RECORD_SIZE - 4)
            held.append("end record at the end")
        return bytes(data), f"{len(data)} random bytes holding signatures {', '.join(held)}"
    if kind == "innerzip":
        inner = io.BytesIO()
        with zipfile.ZipFile(inner, "w", rng.choice([zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED])) as zf:
            for k in range(rng.randrange(1, 4)):
                zf.writestr(zipfile.ZipInfo(f"inner{k}.dsk", FIXED_DATE_TIME), rng.randbytes(rng.randrange(0, 300)))
        data = inner.getvalue()
        return data, f"a zip of {len(data)} bytes"
    if kind == "empty":
        return b"", "empty"
    raise ValueError(kind)


def entryname(rng, k, wide):
    """A name for the k-th entry, unique in its zip."""
    stem = rng.choice(WIDE_NAMES) if wide and rng.random() < 0.5 else rng.choice(["disk", "side", "game", "t", "x"])
    return f"{rng.choice(FOLDERS)}{stem}{k}{rng.choice(ENDINGS)}"


def makerecipe(seed, index):
    """The recipe of zip index of seed, with every entry's bytes."""
    rng = random.Random(f"zipdiff {seed} {index}")
    maker = pick(rng, MAKERS)
    many = MANY.get(index % MANY_PERIOD)
    recipe = {"index": index, "seed": seed, "maker": maker}
    options = {}
    if many:
        maker = recipe["maker"] = "python"
        options["method"] = "stored"
        count = many
    else:
        count = rng.choice([0, 1, 1, 1, 2, 3, 4, 5, 8, rng.randrange(1, 40), rng.randrange(40, 400)])
    if maker == "zip-stdin":
        count = 1
    elif not maker.startswith("python"):
        # Neither tool makes a zip of nothing.
        count = max(count, 1)
    if maker.startswith("python"):
        options["method"] = options.get("method") or rng.choice(["stored", "deflated", "mixed"])
        options["zip64"] = not many and rng.random() < 0.2
        options["extra"] = not many and rng.random() < 0.2
        options["comment"] = not many and rng.random() < 0.2
        options["entrycomments"] = not many and rng.random() < 0.15
        options["twice"] = not many and count >= 2 and rng.random() < 0.05
    elif maker.startswith("zip"):
        # zip can't store what it reads from standard input.
        options["level"] = rng.choice([1, 6, 9] if maker == "zip-stdin" else [0, 0, 1, 6, 9])
        options["encrypt"] = rng.random() < 0.08
        options["comment"] = maker != "zip-stdin" and rng.random() < 0.2
        options["descriptors"] = maker == "zip" and rng.random() < 0.2
        options["zip64"] = maker == "zip" and rng.random() < 0.15
        options["noextra"] = rng.random() < 0.3
        # zip -A can't mend the offsets of a zip64 zip.
        options["adjusted-prefix"] = rng.random() < 0.08 and maker == "zip" and not options["zip64"]
    else:
        options["compression"] = rng.choice(["store", "deflate"])
        options["encryption"] = rng.choice([None] * 14 + ["zipcrypt", "aes128", "aes256"])
        options["zip64"] = rng.random() < 0.15
        options["twice"] = count >= 2 and rng.random() < 0.05
    wide = maker != "zip-stdin" and rng.random() < 0.1
    options["wide-names"] = wide
    recipe["options"] = {key: value for key, value in options.items() if value is not False and value is not None}

    entries = []
    for k in range(count):
        if many:
            entries.append({"name": f"t{k}", "kind": "tiny", "data": bytes([k & 0xFF]) if k % 3 else b""})
            continue
        kind = pick(rng, CONTENTS)
        if maker == "zip-stdin":
            kind = "empty" if kind == "folder" else kind
        name = entryname(rng, k, wide)
        if kind == "folder":
            name = name.rsplit(".", 1)[0] + "/"
            entries.append({"name": name, "kind": "folder", "data": b""})
            continue
        data, words = content(rng, kind, crowded=count > CROWDED)
        entries.append({"name": "-" if maker == "zip-stdin" else name, "kind": words, "data": data})
    # A file and a folder of one name can't be made on disk.
    names = {e["name"] for e in entries}
    for e in entries:
        if not e["name"].endswith("/") and e["name"] + "/" in names:
            e["name"] += ".f"
    if options.get("twice"):
        first = next((e for e in entries if not e["name"].endswith("/")), None)
        if first is not None and len(entries) >= 2:
            other = entries[rng.randrange(len(entries))]
            if other is not first:
                other["name"] = first["name"]
                if other["kind"] == "folder":
                    other["kind"] = "empty"
    recipe["entries"] = entries

    comments = {}
    if options.get("comment"):
        text = "".join(rng.choice("a zip comment, line\n") for _ in range(rng.randrange(1, 120)))
        if maker.startswith("python") and rng.random() < 0.3:
            comments["zip"] = text.encode() + rng.choice(SIGNATURES[:3]) + rng.randbytes(rng.randrange(0, 30))
        else:
            comments["zip"] = text.encode()
    recipe["comments"] = comments

    recipe["mutation"] = {"kind": "none" if many else pick(rng, MUTATIONS)}
    recipe["_rng"] = rng
    return recipe


def toolenv():
    """The environment the tools run in: fixed zone and UTF-8 names."""
    env = dict(os.environ, TZ="UTC", LC_ALL="C.UTF-8")
    env.pop("ZIPOPT", None)
    env.pop("ZIP", None)
    return env


def writefiles(entries, folder):
    """Puts the entries on disk under folder, each with the fixed time."""
    for e in entries:
        path = os.path.join(folder, e["name"])
        if e["name"].endswith("/"):
            os.makedirs(path, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(path) or folder, exist_ok=True)
        with open(path, "wb") as f:
            f.write(e["data"])
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            os.utime(os.path.join(root, name), (FIXED_TIME, FIXED_TIME))


def run(command, folder, stdin=b"", pipe_out=False):
    """Runs one of the tools in folder; its standard output, when asked."""
    done = subprocess.run(command, cwd=folder, input=stdin, capture_output=True, env=toolenv())
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(command)}: status {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout if pipe_out else None


class Unseekable(io.RawIOBase):
    """A stream that can only be written, as a pipe: zipfile then writes
    each entry's sizes in a data descriptor after its bytes."""

    def __init__(self):
        self.parts = []

    def writable(self):
        return True

    def write(self, data):
        self.parts.append(bytes(data))
        return len(data)


def makepython(recipe):
    options = recipe["options"]
    rng = recipe["_rng"]
    stream = Unseekable() if recipe["maker"] == "python-stream" else io.BytesIO()
    methods = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED}
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with zipfile.ZipFile(stream, "w") as zf:
            for e in recipe["entries"]:
                info = zipfile.ZipInfo(e["name"], FIXED_DATE_TIME)
                method = options["method"]
                if method == "mixed":
                    method = rng.choice(["stored", "deflated"])
                info.compress_type = methods[method]
                e["method"] = method
                if e["name"].endswith("/"):
                    info.external_attr = 0o40755 << 16 | 0x10
                else:
                    info.external_attr = 0o644 << 16
                if options.get("extra"):
                    body = rng.randbytes(rng.randrange(0, 40))
                    if rng.random() < 0.5:
                        body += rng.choice(SIGNATURES)
                    info.extra = struct.pack("<HH", rng.choice([0x6666, 0xCAFE, 0x4242]), len(body)) + body
                    e["extra"] = f"extra field of {len(info.extra)} bytes"
                if options.get("entrycomments"):
                    info.comment = f"comment on {e['name']}".encode()
                with zf.open(info, "w", force_zip64=bool(options.get("zip64"))) as f:
                    f.write(e["data"])
            if "zip" in recipe["comments"]:
                zf.comment = recipe["comments"]["zip"]
    if isinstance(stream, Unseekable):
        return b"".join(stream.parts)
    return stream.getvalue()


def makezip(recipe, work):
    options = recipe["options"]
    entries = recipe["entries"]
    maker = recipe["maker"]
    flags = ["-q", f"-{options['level']}"]
    if options.get("encrypt"):
        flags += ["-P", PASSWORD]
    if options.get("descriptors"):
        flags.append("-fd")
    if options.get("zip64"):
        flags.append("-fz")
    if options.get("noextra"):
        flags.append("-X")
    comment = recipe["comments"].get("zip")
    if comment is not None:
        flags.append("-z")
    if maker == "zip-stdin":
        data = entries[0]["data"]
        # zip reads the data from standard input; the comment can't come
        # that way too.
        return run(["zip", *flags, "-", "-"], work, stdin=data, pipe_out=True)
    writefiles(entries, work)
    names = [e["name"] for e in entries]
    if len(set(names)) != len(names):
        raise ValueError("zip can't hold a name twice")
    if maker == "zip-pipe":
        # Written to a pipe, zip can't go back, so it writes descriptors.
        return run(["zip", *flags, "-", *names], work, stdin=comment or b"", pipe_out=True)
    run(["zip", *flags, "out.zip", *names], work, stdin=comment or b"")
    if options.get("adjusted-prefix"):
        rng = recipe["_rng"]
        prefix = rng.randbytes(rng.randrange(1, 3000))
        with open(os.path.join(work, "out.zip"), "rb") as f:
            plain = f.read()
        with open(os.path.join(work, "out.zip"), "wb") as f:
            f.write(prefix + plain)
        try:
            run(["zip", "-q", "-A", "out.zip"], work)
            options["adjusted-prefix"] = f"{len(prefix)} bytes, offsets adjusted"
        except RuntimeError as error:
            # Now and then zip can't find its way through its own zip
            # behind the bytes: then the zip is left as it was.
            options["adjusted-prefix"] = f"not made: {error}".strip()
            return plain
    with open(os.path.join(work, "out.zip"), "rb") as f:
        return f.read()


def makebsdtar(recipe, work):
    options = recipe["options"]
    entries = recipe["entries"]
    settings = [f"zip:compression={options['compression']}"]
    if options.get("encryption"):
        settings.append(f"zip:encryption={options['encryption']}")
    if options.get("zip64"):
        settings.append("zip:zip64")
    # A name held twice: the file named twice on the command line, with
    # the bytes of the later entry.
    writefiles(entries, work)
    command = ["bsdtar", "-c", "-n", "--format", "zip", "--options", ",".join(settings), "-f", "out.zip"]
    if options.get("encryption"):
        command += ["--passphrase", PASSWORD]
    # bsdtar stores a folder's name without its slash on the command line.
    command += [e["name"].rstrip("/") for e in entries]
    run(command, work)
    with open(os.path.join(work, "out.zip"), "rb") as f:
        return f.read()


def layout(data):
    """Where each entry's headers and bytes lie in a whole zip, and where
    its end record is."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        zf = zipfile.ZipFile(io.BytesIO(data))
    places = []
    at = zf.start_dir
    for info in zf.infolist():
        namelength, extralength, commentlength = struct.unpack_from("<HHH", data, at + CENTRAL_NAME_LENGTH)
        local = info.header_offset
        localname, localextra = struct.unpack_from("<HH", data, local + LOCAL_NAME_LENGTH)
        places.append(
            {
                "central": at,
                "namelength": namelength,
                "local": local,
                "start": local + LOCAL_HEADER_SIZE + localname + localextra,
                "compressed": info.compress_size,
                "info": info,
            }
        )
        at += CENTRAL_HEADER_SIZE + namelength + extralength + commentlength
    end = len(data) - len(zf.comment) - END_RECORD_SIZE
    return places, end


def asciiat(name, rng):
    """A position in name holding an ASCII letter or digit, or None."""
    spots = [i for i, c in enumerate(name) if c < 0x80 and chr(c).isalnum()]
    return rng.choice(spots) if spots else None


def otherletter(letter, rng):
    choices = [c for c in b"ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz" if c != letter]
    return rng.choice(choices)


def twice(data, places, end, place, mutation):
    """The zip with the directory's record of place listed again, at the
    directory's end: one entry under its name twice."""
    name = place["info"].filename
    if data[end - ZIP64_LOCATOR_SIZE : end - ZIP64_LOCATOR_SIZE + 4] == ZIP64_LOCATOR:
        mutation["detail"] = f"not made: no other name as long as {name}, and a zip64 end record"
        return data
    at = places.index(place)
    following = places[at + 1]["central"] if at + 1 < len(places) else end
    record = data[place["central"] : following]
    count, size = struct.unpack_from("<HI", data, end + END_COUNT)
    tail = bytearray(data[end:])
    struct.pack_into("<HHI", tail, END_COUNT_DISK, count + 1, count + 1, size + len(record))
    mutation["detail"] = f"the directory lists {name} twice"
    return data[:end] + record + bytes(tail)


def mutate(data, recipe):
    """The zip with the recipe's change made to it; fills in the change's
    details in the recipe, as words."""
    mutation = recipe["mutation"]
    kind = mutation["kind"]
    rng = recipe["_rng"]
    if kind == "none":
        return data
    if kind == "truncate":
        # Half the cuts in the last hundred bytes: in the directory, the
        # end record or the comment.
        if rng.random() < 0.5:
            cut = max(0, len(data) - rng.randrange(1, 101))
        else:
            cut = rng.randrange(0, len(data))
        mutation["detail"] = f"cut to {cut} of {len(data)} bytes"
        return data[:cut]
    if kind in ("prepend", "append"):
        junk = bytearray(rng.randbytes(rng.randrange(1, 3000)))
        if rng.random() < 0.5:
            at = rng.randrange(len(junk))
            junk[at:at] = rng.choice(SIGNATURES if kind == "prepend" else SIGNATURES[:3])
        mutation["detail"] = f"{len(junk)} junk bytes {'before' if kind == 'prepend' else 'after'} the zip"
        return bytes(junk) + data if kind == "prepend" else data + bytes(junk)
    try:
        places, end = layout(data)
    except (zipfile.BadZipFile, struct.error) as error:
        mutation["detail"] = f"not made: the zip can't be laid out ({error})"
        return data
    out = bytearray(data)
    if kind == "count":
        count = struct.unpack_from("<H", data, end + END_COUNT)[0]
        if count == 0xFFFF or not places:
            mutation["detail"] = "not made: the count is in the zip64 record, or there is nothing to miscount"
            return data
        new = count + rng.choice([-1, 1]) if count else 1
        struct.pack_into("<HH", out, end + END_COUNT_DISK, new, new)
        mutation["detail"] = f"the end record counts {new} entries, not {count}"
        return bytes(out)
    if not places:
        mutation["detail"] = "not made: no entries"
        return data
    place = rng.choice(places)
    name = place["info"].filename
    if kind == "flip":
        held = [p for p in places if p["compressed"] > 0 and not p["info"].is_dir()]
        if not held:
            mutation["detail"] = "not made: no entry holds bytes"
            return data
        place = rng.choice(held)
        at = place["start"] + rng.randrange(place["compressed"])
        out[at] ^= rng.randrange(1, 256)
        mutation["detail"] = f"byte {at - place['start']} of {place['info'].filename}'s stored bytes flipped"
    elif kind == "crc":
        struct.pack_into("<I", out, place["central"] + CENTRAL_CRC, place["info"].CRC ^ (1 << rng.randrange(32)))
        mutation["detail"] = f"the directory's CRC of {name} changed"
    elif kind in ("cdname", "lhname"):
        start = place["central"] + CENTRAL_NAME if kind == "cdname" else place["local"] + LOCAL_HEADER_SIZE
        raw = bytes(out[start : start + place["namelength"]])
        spot = asciiat(raw, rng)
        if spot is None:
            mutation["detail"] = f"not made: no letter in {name}"
            return data
        out[start + spot] = otherletter(raw[spot], rng)
        where = "directory" if kind == "cdname" else "local header"
        mutation["detail"] = f"letter {spot} of {name} changed in the {where}"
    elif kind == "twin":
        same = [p for p in places if p is not place and p["namelength"] == place["namelength"]]
        if not same:
            return twice(data, places, end, place, mutation)
        other = rng.choice(same)
        start = other["central"] + CENTRAL_NAME
        named = place["central"] + CENTRAL_NAME
        out[start : start + other["namelength"]] = data[named : named + place["namelength"]]
        mutation["detail"] = f"{other['info'].filename} named {name} in the directory"
    elif kind in ("cdsize", "cdcompressed"):
        field = CENTRAL_SIZE if kind == "cdsize" else CENTRAL_COMPRESSED
        old = struct.unpack_from("<I", data, place["central"] + field)[0]
        if old == NO_32BIT_SIZE:
            mutation["detail"] = f"not made: {name}'s size is in its zip64 field"
            return data
        new = max(0, old + rng.choice([-1, 1, rng.randrange(-100, 100) or 2]))
        if new == old:
            new = old + 1
        struct.pack_into("<I", out, place["central"] + field, new)
        what = "size" if kind == "cdsize" else "compressed size"
        mutation["detail"] = f"the directory gives {name} a {what} of {new}, not {old}"
    elif kind == "deflate64":
        # Deflate64 reads most deflated streams as they are: a reader that
        # took the method would give the bytes.
        deflated = [p for p in places if p["info"].compress_type == zipfile.ZIP_DEFLATED and not p["info"].is_dir()]
        if not deflated:
            mutation["detail"] = "not made: no deflated entry"
            return data
        place = rng.choice(deflated)
        struct.pack_into("<H", out, place["central"] + CENTRAL_METHOD, DEFLATE64)
        struct.pack_into("<H", out, place["local"] + LOCAL_METHOD, DEFLATE64)
        mutation["detail"] = f"{place['info'].filename} marked deflate64, in the directory and its local header"
    elif kind == "lhfields":
        # What the local header says of the bytes, which the directory
        # says again: its CRC and its two sizes.
        field = rng.choice([LOCAL_CRC, LOCAL_SIZES, LOCAL_SIZES + 4])
        old = struct.unpack_from("<I", data, place["local"] + field)[0]
        struct.pack_into("<I", out, place["local"] + field, old ^ (1 << rng.randrange(12)))
        words = {LOCAL_CRC: "CRC", LOCAL_SIZES: "compressed size", LOCAL_SIZES + 4: "size"}[field]
        mutation["detail"] = f"the local header's {words} of {name} changed from {old}"
    return bytes(out)


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def utf8name(info, directoryname):
    """Gives info its name read as UTF-8 when it has bytes beyond ASCII
    that read so, though its flag doesn't say UTF-8, as zip writes a name
    on a UTF-8 system and the page reads it."""
    if info.flag_bits & UTF8_FLAG:
        return
    raw = directoryname.encode("cp437")
    if raw.isascii():
        return
    try:
        info.filename = raw.decode("utf-8")
    except UnicodeDecodeError:
        pass


def rawbytes(zf, info):
    """The entry's data as it lies in the zip, compressed."""
    raw = copy.copy(info)
    raw.compress_type = zipfile.ZIP_STORED
    raw.file_size = info.compress_size
    del raw.CRC  # No CRC is checked of the compressed bytes.
    with zf.open(raw) as stream:
        return stream.read()


def usedup(zf, info):
    """Whether the entry's data takes exactly the compressed size the
    directory gives it, and inflates to exactly its size."""
    if info.compress_type == zipfile.ZIP_STORED:
        return info.compress_size == info.file_size
    inflater = zlib.decompressobj(-zlib.MAX_WBITS)
    try:
        held = inflater.decompress(rawbytes(zf, info))
    except zlib.error:
        return False
    return inflater.eof and not inflater.unused_data and len(held) == info.file_size


def plainendat(data):
    """Where the plain end record is, found as zipfile finds it: the place
    zipfile's _EndRecData gives is the zip64 record's in some builds."""
    last = len(data) - zipfile.sizeEndCentDir
    if last >= 0 and data[last : last + 4] == zipfile.stringEndArchive and data[-2:] == b"\0\0":
        return last
    return data.rfind(zipfile.stringEndArchive, max(0, last - (1 << 16)))


def pythonverdict(data):
    """What Python's zipfile makes of the zip: its entries, or why not. To
    what zipfile checks come those checks the page makes by design (see
    zipdiff.mjs): no name twice, no end record that spans disks or counts
    other entries than the directory holds, no entry whose bytes are not
    as many as the directory says, or take other than its compressed size;
    no bytes after the end record (they may be the end of an outer zip cut
    short). A zip64 zip with bytes in front is read, but marked: the page's
    reader may not place its directory, and may refuse it. A local header that names its entry otherwise
    counts for nothing, as the directory alone names entries (unzip reads
    them so). A folder's bytes are never read, as the page never reads
    them: only its local header, and testzip's complaint about its bytes
    is no refusal."""
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            with zipfile.ZipFile(io.BytesIO(data)) as zf:
                end = zipfile._EndRecData(zf.fp)
                plainat = plainendat(data)
                plain = struct.unpack(zipfile.structEndArchive, data[plainat : plainat + zipfile.sizeEndCentDir])
                if plainat + zipfile.sizeEndCentDir + plain[zipfile._ECD_COMMENT_SIZE] < len(data):
                    return {"refused": "bytes after the end record"}
                shifted64 = end[zipfile._ECD_SIGNATURE] == zipfile.stringEndArchive64 and zf.start_dir > end[zipfile._ECD_OFFSET]
                # Named as the directory names them, the entries are read
                # whatever their local headers name them.
                directorynames = {id(info): info.orig_filename for info in zf.infolist()}
                for info in zf.infolist():
                    bylocalname(zf, info)
                try:
                    bad = zf.testzip()
                except Exception:  # Seen again below, if not in a folder.
                    bad = None
                if bad is not None and not bad.endswith("/"):
                    return {"refused": f"testzip: {bad}"}
                infos = zf.infolist()
                for info in infos:
                    utf8name(info, directorynames[id(info)])
                names = [info.filename for info in infos]
                if len(set(names)) != len(names):
                    seen = set()
                    twice = next(n for n in names if n in seen or seen.add(n))
                    return {"refused": f"name held twice: {twice}"}
                if end[zipfile._ECD_DISK_NUMBER] or end[zipfile._ECD_DISK_START]:
                    return {"refused": "the end record spans disks"}
                # end holds the zip64 record's counts where there is one;
                # the plain record's must agree too, unless they are 0xFFFF,
                # "see the zip64 record".
                counts = {end[zipfile._ECD_ENTRIES_TOTAL], end[zipfile._ECD_ENTRIES_THIS_DISK]}
                counts |= {plain[zipfile._ECD_ENTRIES_TOTAL], plain[zipfile._ECD_ENTRIES_THIS_DISK]} - {NO_16BIT_COUNT}
                if counts != {len(infos)}:
                    return {"refused": f"the end record counts {sorted(counts)}, the directory holds {len(infos)}"}
                entries = []
                for info in infos:
                    if info.is_dir():
                        # Its local header is found and checked, no more:
                        # newer zipfiles' check that its bytes overlap no
                        # other entry's is of bytes never read.
                        try:
                            zf.open(info).close()
                        except zipfile.BadZipFile as error:
                            if "Overlapped entries" not in str(error):
                                raise
                        entries.append([info.filename, info.file_size, sha256(b"")])
                        continue
                    held = zf.read(info)
                    if not usedup(zf, info):
                        return {"refused": f"{info.filename}: its data is not {info.compress_size} bytes"}
                    if len(held) != info.file_size:
                        return {"refused": f"{info.filename}: {len(held)} bytes, not {info.file_size}"}
                    entries.append([info.filename, info.file_size, sha256(held)])
                return {"entries": entries, "mayrefuse": "a zip64 zip with bytes in front"} if shifted64 else {"entries": entries}
    except Exception as error:  # Any failure to read is a refusal.
        return {"refused": f"{type(error).__name__}: {error}"}


def bylocalname(zf, info):
    """Lets zipfile read info however its local header names it: the name
    it checks the header's against becomes the header's own, decoded as
    zipfile decodes it. A header that isn't there is left to fail."""
    zf.fp.seek(info.header_offset)
    header = zf.fp.read(zipfile.sizeFileHeader)
    if len(header) != zipfile.sizeFileHeader or header[:4] != zipfile.stringFileHeader:
        return
    fields = struct.unpack(zipfile.structFileHeader, header)
    name = zf.fp.read(fields[zipfile._FH_FILENAME_LENGTH])
    utf8 = fields[zipfile._FH_GENERAL_PURPOSE_FLAG_BITS] & zipfile._MASK_UTF_FILENAME
    try:
        info.orig_filename = name.decode("utf-8" if utf8 else "cp437")
    except UnicodeDecodeError:
        pass


def words(recipe):
    """The recipe as it is written down: without the entries' bytes."""
    shown = {key: value for key, value in recipe.items() if not key.startswith("_")}
    shown["entries"] = [
        {key: value for key, value in e.items() if key != "data"} for e in recipe["entries"][:SHOWN_ENTRIES]
    ]
    if len(recipe["entries"]) > SHOWN_ENTRIES:
        more = len(recipe["entries"]) - SHOWN_ENTRIES
        shown["entries"].append(f"... {more} more alike, {len(recipe['entries'])} in all")
    shown["comments"] = {key: value.decode("latin-1") for key, value in recipe["comments"].items()}
    return shown


def missingtools():
    return {tool for tool in set(TOOLS.values()) if shutil.which(tool) is None}


def makeone(job):
    """Makes zip index into outdir: its .zip and .json."""
    seed, index, outdir, width, missing = job
    recipe = makerecipe(seed, index)
    stem = os.path.join(outdir, f"{index:0{width}d}")
    tool = TOOLS.get(recipe["maker"])
    if tool in missing:
        record = {"recipe": words(recipe), "python": {"skipped": f"{tool} is not installed"}}
    else:
        with tempfile.TemporaryDirectory(prefix="zipdiff-") as work:
            if recipe["maker"].startswith("python"):
                data = makepython(recipe)
            elif recipe["maker"] == "bsdtar":
                data = makebsdtar(recipe, work)
            else:
                data = makezip(recipe, work)
        data = mutate(data, recipe)
        with open(stem + ".zip", "wb") as f:
            f.write(data)
        record = {"recipe": words(recipe), "python": pythonverdict(data)}
    with open(stem + ".json", "w", encoding="utf-8") as f:
        json.dump(record, f, ensure_ascii=False, indent=1)
    return index


def main(argv):
    args = list(argv)
    only = None
    jobs = min(4, os.cpu_count() or 1)
    if "--only" in args:
        at = args.index("--only")
        only = int(args[at + 1])
        del args[at : at + 2]
    if "--jobs" in args:
        at = args.index("--jobs")
        jobs = int(args[at + 1])
        del args[at : at + 2]
    if len(args) != 3:
        sys.stderr.write(__doc__)
        return 2
    seed, count, outdir = args[0], int(args[1]), args[2]
    missing = missingtools()
    needed = os.environ.get("CI") == "true"
    for tool in sorted(missing):
        if needed:
            sys.stderr.write(f"zipdiff.py: {tool} is not installed, and CI needs it\n")
        else:
            sys.stderr.write(f"zipdiff.py: {tool} is not installed: the zips it makes are skipped\n")
    if needed and missing:
        return 1
    os.makedirs(outdir, exist_ok=True)
    width = max(4, len(str(count - 1)))
    indexes = [only] if only is not None else range(count)
    work = [(seed, i, outdir, width, missing) for i in indexes]
    last = time.monotonic()
    made = 0
    with multiprocessing.Pool(jobs) as pool:
        for index in pool.imap(makeone, work, chunksize=4):
            made += 1
            print(index, flush=True)
            if time.monotonic() - last >= 5:
                last = time.monotonic()
                sys.stderr.write(f"zipdiff.py: made {made} of {len(work)} zips\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
