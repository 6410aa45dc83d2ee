#!/usr/bin/env python3
"""Writes the archives, arguments and inputs of the extract cases.

Expected outputs are then made with ZAQ_E2E_UPDATE=1 and reviewed by hand.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from mkarc import archive, write_hex  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), '..', 'extract')

HELLO = b'Hello, world.\r\n'
LINES = b''.join(b'line %d\r\n' % k for k in range(1, 13))

SUBDIRS = [
    dict(name='A.TXT', data=b'top level\r\n'),
    dict(name='A.TXT', dir='SUB\\', data=b'in SUB\r\n'),
    dict(name='B.TXT', dir='SUB\\', data=b'also in SUB\r\n', method='flat'),
    dict(name='C.TXT', dir='SUB\\DEEP\\', data=b'CCCCCCCCCCCCCCCCCCCC', method='run'),
]


def case(name, args, entries=None, stdin=None, setup=None, extra_files=None, absent=None, env=None):
    d = os.path.join(ROOT, name)
    os.makedirs(os.path.join(d, 'files'), exist_ok=True)
    with open(os.path.join(d, 'args'), 'w') as f:
        f.write('\n'.join(args) + '\n')
    if entries is not None:
        write_hex(os.path.join(d, 'files', 'ARC.ZAQ.hex'), archive(entries))
    for path, data in (extra_files or {}).items():
        p = os.path.join(d, 'files', path)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, 'wb') as f:
            f.write(data)
    if stdin is not None:
        with open(os.path.join(d, 'stdin'), 'wb') as f:
            f.write(stdin)
    if setup is not None:
        with open(os.path.join(d, 'setup'), 'w') as f:
            f.write(setup)
    if absent is not None:
        with open(os.path.join(d, 'absent'), 'w') as f:
            f.write('\n'.join(absent) + '\n')
    if env is not None:
        with open(os.path.join(d, 'env'), 'w') as f:
            f.write('\n'.join(env) + '\n')


case('e_name_without_dir', ['e', 'arc', 'a.txt'], SUBDIRS, absent=['SUB'])
case('x_name_in_every_dir', ['x', 'arc', 'a.txt'], SUBDIRS, absent=['SUB/B.TXT'])
case('e_creates_directories', ['e', '-s', 'arc', 'sub\\*.*'], SUBDIRS, absent=['A.TXT'])
case('e_ignore_dirs', ['e', '-i', 'arc', 'sub\\*.*', '-s'], SUBDIRS[1:], absent=['SUB'])
case('t_creates_nothing', ['t', 'arc'], SUBDIRS, absent=['SUB', 'A.TXT'])
case('s_pages_of_five', ['s', '-hp5', 'arc'], [dict(name='LINES.TXT', data=LINES), dict(name='HELLO.TXT', data=HELLO)],
     stdin=b'n\r\n\r\n')
case('s_end_of_input_stops', ['s', '-hp5', 'arc'], [dict(name='LINES.TXT', data=LINES)])
case('e_read_only_entry', ['e', 'arc'], [dict(name='RO.TXT', attr=0x21, data=HELLO)])
case('e_read_only_destination', ['e', 'arc'], [dict(name='RO.TXT', data=HELLO)],
     extra_files={'RO.TXT': b'old\r\n'}, setup='chmod a-w RO.TXT\n')
case('e_m0_lengths_differ', ['e', '-m0', 'arc'], [dict(name='RUN.TXT', data=b'Z' * 40, method='run')])
case('e_crc_fails', ['e', 'arc'], [dict(name='BAD.TXT', data=HELLO, check=b'\x00\x00\x00\x00'),
                                   dict(name='GOOD.TXT', data=HELLO)])
case('t_crc_fails_no_bell', ['t', '-!', 'arc'], [dict(name='BAD.TXT', data=HELLO, method='flat', check=b'\x01\x02\x03\x04')])
case('e_parent_dir_refused', ['x', 'arc'], [dict(name='EVIL.TXT', dir='..\\', data=b'escaped\r\n'),
                                            dict(name='EVIL2.TXT', dir='SUB\\..\\..\\', data=b'escaped\r\n'),
                                            dict(name='OK.TXT', data=HELLO)],
     absent=['../EVIL.TXT', '../EVIL2.TXT', 'EVIL.TXT'])
case('e_refused_bytes_in_name', ['x', 'arc'], [dict(name='X', raw_name=b'A/B     TXT', data=b'slash\r\n'),
                                               dict(name='X', raw_name=b'A\x1b[2JB  TXT', data=b'escape\r\n'),
                                               dict(name='OK.TXT', data=HELLO)],
     absent=['A', 'B.TXT'])
case('e_absolute_dir_is_relative', ['x', 'arc'], [dict(name='F.TXT', dir='\\TMP\\ZAQ\\', data=HELLO)])
case('e_overwrite_question', ['e', 'arc'], [dict(name='A.TXT', data=b'new\r\n'), dict(name='B.TXT', data=b'new\r\n')],
     extra_files={'A.TXT': b'old\r\n', 'B.TXT': b'old\r\n'}, stdin=b'y\r\nn\r\n')
case('e_overwrite_end_of_input_quits', ['e', 'arc'], [dict(name='A.TXT', data=b'new\r\n')],
     extra_files={'A.TXT': b'old\r\n'})
case('e_broken_stream', ['e', 'arc'], [dict(name='BROKEN.TXT', data=b'x' * 50, method='raw', packed=b'\xff\xff\xff', orig=50)])
GARBLED = [dict(name='SECRET.TXT', data=b'attack at dawn\r\n', garble='Tiger'),
           dict(name='PACKED.TXT', data=b'packed and garbled\r\n', method='flat', garble='Tiger')]
case('e_garbled_with_password', ['e', '-gTiger', 'arc'], GARBLED)
case('t_garbled_without_password', ['t', 'arc'], GARBLED[:1])
SAMPLED = bytes((k * 7) & 255 for k in range(300))
case('e_variant2_stored_filtered', ['e', '-2', 'arc'], [dict(name='WAVE.RAW', data=SAMPLED, filter=3)])
case('e_variant28_stored_filtered', ['e', '-28', 'arc'], [dict(name='WAVE.RAW', data=SAMPLED, filter=1)])
case('e_nothing_to_do', ['e', 'arc', 'none.txt'], [dict(name='A.TXT', data=HELLO)])
case('e_missing_archive', ['e', 'nosuch'], None)
case('t_free_memory_too_small', ['t', 'arc'], [dict(name='A.TXT', data=HELLO)], env=['ZAQ_MEMORY_TOP=140K'])
case('e_device_names_refused', ['e', 'arc'], [dict(name='CON.TXT', data=b'\x1b[2Jto the screen\r\n'),
                                             dict(name='NUL', data=b'into nothing\r\n'),
                                             dict(name='OK.TXT', data=HELLO)])
case('t_device_names_tested', ['t', 'arc'], [dict(name='CON.TXT', data=HELLO)])
case('e_work_file_name_refused', ['e', '-hy', 'arc'], [dict(name='ZAQNAMES.LST', data=b'X' * 300),
                                                   dict(name='A.TXT', data=b'a')])
case('e_archive_name_refused', ['e', '-hy', 'arc'], [dict(name='ARC.ZAQ', data=b'would empty the archive'),
                                                 dict(name='A.TXT', data=b'a')])
