#!/usr/bin/env python3
"""Builds small archives for the end-to-end cases and writes them as .hex.

Only used to (re)make fixtures; the cases themselves use the .hex files.
Each entry: dict(name='A.TXT', dir='SUB\\', attr=0x20, stamp=(y,mo,d,h,mi,s),
data=b'...', method='stored'|'flat'|'run'|'raw', packed=b'...' for 'raw',
check=bytes(4) to override the check value, orig=N to override the length).
"""
import struct
import sys


def checksum(data):
    s = [0x9F, 0xAD, 0xAA, 0xA0]
    i = 0
    for b in data:
        s[i] = (s[i] + b) & 255
        i = (i + 1) & 3
        s[i] ^= (b + 1) & 255
    return bytes(s)


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        for k in range(n - 1, -1, -1):
            self.bits.append((value >> k) & 1)

    def bytes(self):
        out = bytearray()
        for k in range(0, len(self.bits), 8):
            chunk = self.bits[k:k + 8] + [0] * (8 - len(self.bits[k:k + 8]))
            v = 0
            for b in chunk:
                v = (v << 1) | b
            out.append(v)
        return bytes(out)


def bitlen(x):
    return x.bit_length()


def bounded(bits, value, bound):
    bound %= 65536
    if bound == 0:
        bound = 65536
    bits.put(value - 1, bitlen(bound - 1))


def flat_literals(bits, data):
    """A literal-only block whose literal stream uses the flat code."""
    bits.put(0, 1)  # flat code, no division list
    bits.put(0, 1)  # node streams raw
    for depth in range(8):
        for prefix in range(1 << depth):
            for b in data:
                if (b >> (8 - depth)) == prefix:
                    bits.put((b >> (7 - depth)) & 1, 1)


def block_header(bits, n1, original):
    bounded(bits, n1, min(original, 65536))
    b = (n1 + 1) % 65536
    if b >= 0x8000:
        b = 0xFFFF - b
    bounded(bits, 1, b)  # N2 = 1: no tokens


def pack(data, method):
    bits = Bits()
    if method == 'flat':
        for k in range(0, len(data), 65536):
            piece = data[k:k + 65536]
            block_header(bits, len(piece), len(data))
            flat_literals(bits, piece)
    elif method == 'run':
        assert len(set(data)) == 1 and len(data) <= 65536
        block_header(bits, len(data), len(data))
        bits.put(1, 1)      # division list
        bits.put(2, 2)      # type 2: a run
        bounded(bits, len(data), len(data))
        bits.put(data[0], 8)
    else:
        raise ValueError(method)
    return bits.bytes()


def garble(data, password):
    """Scrambles (and unscrambles) bytes with a password, key position from 0."""
    pw = password.encode('latin-1')
    out = bytearray()
    p = 0
    for x in data:
        c = pw[p]
        a = ((c >> 1) | (c << 7)) & 255
        p = (p + 1) % len(pw)
        out.append(x ^ a ^ pw[p])
    return bytes(out)


def delta(data, d):
    """The read filter of the variants: y[i] = x[i] - x[i-d], x before the start 0."""
    return bytes((data[i] - (data[i - d] if i >= d else 0)) & 255 for i in range(len(data)))


def short(name):
    base, _, ext = name.partition('.')
    return (base.ljust(8) + ext.ljust(3)).encode('latin-1')


def entry(e, last_dir):
    out = bytearray()
    d = e.get('dir', '')
    attr = e.get('attr', 0x20)
    if d:
        attr |= 0x80
        if d != last_dir[0] or e.get('pathrecord'):
            out += d.encode('latin-1')
            last_dir[0] = d
    data = e.get('data', b'')
    if e.get('filter'):
        data = delta(data, e['filter'])
    method = e.get('method', 'stored')
    packed = e['packed'] if method == 'raw' else data if method == 'stored' else pack(data, method)
    if e.get('garble'):
        packed = garble(packed, e['garble'])
        attr |= 0x40
    y, mo, dd, h, mi, s = e.get('stamp', (1995, 12, 31, 23, 59, 58))
    t = (h << 11) | (mi << 5) | (s // 2)
    dt = ((y - 1980) << 9) | (mo << 5) | dd
    orig = e.get('orig', len(data))
    check = e.get('check', checksum(data))
    out += e.get('raw_name', short(e['name']))
    out += bytes([attr]) + struct.pack('<HHII', t, dt, orig, 28 + len(packed)) + check + packed
    return bytes(out)


def archive(entries):
    last = ['']
    return b''.join(entry(e, last) for e in entries)


def write_hex(path, data, comment=''):
    with open(path, 'w') as f:
        if comment:
            f.write('# ' + comment + '\n')
        for k in range(0, len(data), 16):
            f.write(' '.join('%02x' % b for b in data[k:k + 16]) + '\n')


if __name__ == '__main__':
    sys.exit('import this module from a fixture script')
