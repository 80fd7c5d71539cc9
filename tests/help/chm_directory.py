"""Reads the directory of a compiled HTML Help (.chm) file: the ITSF header, the ITSP directory
header and its PMGL listing chunks. Gives each stored name with its section, offset and length,
and the bytes of names stored uncompressed in section 0 (such as #SYSTEM)."""
import struct


class ChmError(Exception):
    pass


def _encint(data, pos):
    """A CHM variable-length integer: 7 bits a byte, most significant first, high bit = more."""
    value = 0
    while True:
        if pos >= len(data):
            raise ChmError("directory entry runs past its chunk")
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if not byte & 0x80:
            return value, pos


class ChmFile:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        if len(d) < 0x58 or d[:4] != b"ITSF":
            raise ChmError("no ITSF header")
        version, header_len = struct.unpack_from("<II", d, 4)
        dir_offset, dir_length = struct.unpack_from("<QQ", d, 0x48)
        if version >= 3 and header_len >= 0x60:
            (self.content_offset,) = struct.unpack_from("<Q", d, 0x58)
        else:
            self.content_offset = dir_offset + dir_length
        if dir_offset + dir_length > len(d) or d[dir_offset:dir_offset + 4] != b"ITSP":
            raise ChmError("no ITSP directory header")
        itsp_len, _, chunk_size = struct.unpack_from("<III", d, dir_offset + 8)
        first_pmgl, last_pmgl = struct.unpack_from("<ii", d, dir_offset + 0x20)
        self.entries = {}
        chunk = first_pmgl
        seen = set()
        while chunk != -1:
            if chunk in seen:
                raise ChmError("PMGL chunks form a loop")
            seen.add(chunk)
            start = dir_offset + itsp_len + chunk * chunk_size
            block = d[start:start + chunk_size]
            if len(block) != chunk_size or block[:4] != b"PMGL":
                raise ChmError(f"chunk {chunk} is not a PMGL listing chunk")
            (free_space,) = struct.unpack_from("<I", block, 4)
            (next_chunk,) = struct.unpack_from("<i", block, 0x10)
            pos, end = 0x14, chunk_size - free_space
            while pos < end:
                name_len, pos = _encint(block, pos)
                name = block[pos:pos + name_len].decode("utf-8")
                pos += name_len
                section, pos = _encint(block, pos)
                offset, pos = _encint(block, pos)
                length, pos = _encint(block, pos)
                self.entries[name] = (section, offset, length)
            if chunk == last_pmgl:
                break
            chunk = next_chunk

    def section0(self, name):
        """The bytes of a name stored uncompressed (section 0)."""
        section, offset, length = self.entries[name]
        if section != 0:
            raise ChmError(f"{name} is not stored uncompressed")
        start = self.content_offset + offset
        if start + length > len(self.data):
            raise ChmError(f"{name} lies past the end of the file")
        return self.data[start:start + length]

    def system_records(self):
        """The #SYSTEM records as {code: bytes}: 0 contents file, 1 index file, 2 default topic,
        3 title, 5 default window."""
        data = self.section0("/#SYSTEM")
        records, pos = {}, 4  # a version number comes first
        while pos + 4 <= len(data):
            code, length = struct.unpack_from("<HH", data, pos)
            records[code] = data[pos + 4:pos + 4 + length]
            pos += 4 + length
        return records

    @staticmethod
    def text(record):
        return record.split(b"\0", 1)[0].decode("ascii")
