#!/usr/bin/python3
"""Reads back the files of TagsEndToEnd.EveryFormatCarriesTheSourcesTagsAndACoverWhenAsked with
mutagen (Debian's python3-mutagen), a reader independent of the encoder that wrote them.

MP3: ID3v2.3 with the tags (non-Latin text in UTF-16) and an ID3v1 tag; M4A: iTunes atoms;
FLAC and Opus: Vorbis comments. FLV technical fields never become tags, no encoder name goes in,
a file name "Artist - Title" gives both, the lossless MP3 copy keeps its audio packets; a cover
is a JPEG front cover of at most 600x600, the source's own picture where it has one, none
without video.
Usage: tags_outputs.py TESTDATA_DIR
"""
import os
import struct
import subprocess
import sys

from mutagen.flac import FLAC
from mutagen.id3 import ID3, Encoding, PictureType
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus

data = sys.argv[1]
out = os.path.join(data, "e2e", "tags")
failures = []

TITLE = "夜のドライブ"
ALBUM = "Roads Ёлка"
# The frames the program writes; FLV's technical fields would come as others (TXXX, TLEN, TSSE).
TAG_FRAMES = {"TIT2", "TPE1", "TALB", "TPE2", "TYER", "TDAT", "TCON", "TRCK", "TXXX:comment"}


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def path(*parts):
    return os.path.join(out, *parts)


def id3(name):
    """The ID3v2 tag as written (not converted to 2.4)."""
    return ID3(name, translate=False)


def id3v1(name):
    with open(name, "rb") as f:
        f.seek(-128, os.SEEK_END)
        block = f.read(128)
    if block[:3] != b"TAG":
        return None
    text = lambda a, b: block[a:b].rstrip(b"\0 ").decode("latin-1")
    return {"title": text(3, 33), "artist": text(33, 63), "album": text(63, 93), "year": text(93, 97)}


def jpeg_size(data_bytes):
    """Width and height from a JPEG's frame header."""
    at = 2
    while at + 9 < len(data_bytes):
        if data_bytes[at] != 0xFF:
            return None
        marker, length = data_bytes[at + 1], struct.unpack(">H", data_bytes[at + 2:at + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            height, width = struct.unpack(">HH", data_bytes[at + 5:at + 9])
            return width, height
        at += 2 + length
    return None


def no_encoder_name(name, texts):
    check(not any("Lav" in t for t in texts), f"{name}: no encoder name among its tags")


def text_frames(tags):
    return {key: frame for key, frame in tags.items() if hasattr(frame, "text")}


def packets(name):
    return subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", name, "-map", "0:a", "-c", "copy", "-f", "md5", "-"],
                          check=True, capture_output=True, text=True).stdout


# --- MP3 ------------------------------------------------------------------------------------
name = path("mp3", "tagged.mp3")
tags = id3(name)
check(tags.version == (2, 3, 0), f"{name}: ID3v2.{tags.version[1]}, want 2.3")
check(str(tags.get("TIT2")) == TITLE and tags["TIT2"].encoding == Encoding.UTF16,
      f"{name}: title {tags.get('TIT2')!r} in UTF-16")
check(str(tags.get("TALB")) == ALBUM and tags["TALB"].encoding == Encoding.UTF16,
      f"{name}: album {tags.get('TALB')!r} in UTF-16")
check(str(tags.get("TPE1")) == "Daft Band", f"{name}: artist {tags.get('TPE1')!r}")
check(str(tags.get("TYER")) == "2024", f"{name}: year {tags.get('TYER')!r}")
check(set(text_frames(tags)) <= TAG_FRAMES, f"{name}: only tag frames: {sorted(tags.keys())}")
no_encoder_name(name, [str(f) for f in text_frames(tags).values()])
v1 = id3v1(name)
# ID3v1 is Latin-1: the Japanese title and the Cyrillic album are left out, not garbled.
check(v1 == {"title": "", "artist": "Daft Band", "album": "", "year": "2024"}, f"{name}: ID3v1 {v1}")

name = path("mp3", "onmetadata.mp3")
tags = id3(name)
check(str(tags.get("TIT2")) == "Night Drive", f"{name}: title {tags.get('TIT2')!r}")
check(set(text_frames(tags)) == {"TIT2"}, f"{name}: the title and none of FLV's technical fields: {sorted(tags.keys())}")

for file, artist, title in (("Daft Band - Night Drive.mp3", "Daft Band", "Night Drive"),
                            ("Кино - 夜のドライブ 🚗.mp3", "Кино", "夜のドライブ 🚗")):
    name = path("mp3", file)
    tags = id3(name)
    check(str(tags.get("TPE1")) == artist and str(tags.get("TIT2")) == title,
          f"{name}: {tags.get('TPE1')!r} - {tags.get('TIT2')!r}, want {artist} - {title}")
    check(set(text_frames(tags)) == {"TIT2", "TPE1"}, f"{name}: only artist and title: {sorted(tags.keys())}")

name = path("mp3", "clip20.mp3")
tags = id3(name)
check(tags.version == (2, 3, 0) and str(tags.get("TIT2")) == "Test Tone" and str(tags.get("TPE1")) == "Korvella Tests",
      f"{name}: the copy carries the tags: {tags.version} {tags.get('TIT2')!r} {tags.get('TPE1')!r}")
check(packets(name) == packets(os.path.join(data, "clip20.flv")), f"{name}: the source's audio packets")

# --- M4A, FLAC, Opus ------------------------------------------------------------------------
name = path("m4a", "tagged.m4a")
tags = MP4(name).tags
check(tags.get("\xa9nam") == [TITLE] and tags.get("\xa9ART") == ["Daft Band"] and tags.get("\xa9alb") == [ALBUM]
      and tags.get("\xa9day") == ["2024"], f"{name}: atoms {dict(tags)}")
check("\xa9too" not in tags, f"{name}: no encoder atom")
no_encoder_name(name, [str(v) for v in tags.values()])

for name, tags in ((path("flac", "tagged.flac"), FLAC(path("flac", "tagged.flac")).tags),
                   (path("opus", "tagged.opus"), OggOpus(path("opus", "tagged.opus")).tags)):
    comments = {key.lower(): value for key, value in tags.items()}
    check(comments.get("title") == [TITLE] and comments.get("artist") == ["Daft Band"]
          and comments.get("album") == [ALBUM] and comments.get("date") == ["2024"], f"{name}: comments {comments}")
    check("encoder" not in comments, f"{name}: no encoder comment")
    no_encoder_name(name, [str(v) for v in comments.values()])

# --- Covers ---------------------------------------------------------------------------------
def front_cover_ok(name, mime, picture_type, picture):
    size = jpeg_size(picture)
    check(mime == "image/jpeg" and picture_type == PictureType.COVER_FRONT and size is not None
          and max(size) <= 600 and size[0] == 600, f"{name}: a JPEG front cover of at most 600x600: {mime} {picture_type} {size}")


name = path("cover-mp3", "tagged.mp3")
pictures = id3(name).getall("APIC")
check(len(pictures) == 1, f"{name}: one picture, has {len(pictures)}")
if pictures:
    front_cover_ok(name, pictures[0].mime, pictures[0].type, pictures[0].data)
name = path("cover-mp3", "audio_only.mp3")
check(not id3(name).getall("APIC"), f"{name}: no cover without video")
name = path("cover-mp3", "own_cover_mp4.mp3")
pictures = id3(name).getall("APIC")
check(len(pictures) == 1 and pictures[0].mime == "image/png" and pictures[0].data[:8] == b"\x89PNG\r\n\x1a\n"
      and struct.unpack(">II", pictures[0].data[16:24]) == (200, 200),
      f"{name}: the source's own 200x200 PNG: {[(p.mime, len(p.data)) for p in pictures]}")

name = path("cover-m4a", "tagged.m4a")
covers = MP4(name).tags.get("covr", [])
check(len(covers) == 1 and covers[0].imageformat == MP4Cover.FORMAT_JPEG, f"{name}: one JPEG cover")
if covers:
    front_cover_ok(name, "image/jpeg", PictureType.COVER_FRONT, bytes(covers[0]))

name = path("cover-flac", "tagged.flac")
pictures = FLAC(name).pictures
check(len(pictures) == 1, f"{name}: one picture, has {len(pictures)}")
if pictures:
    front_cover_ok(name, pictures[0].mime, pictures[0].type, pictures[0].data)

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
