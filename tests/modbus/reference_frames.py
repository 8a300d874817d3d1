#!/usr/bin/python3
"""Prints the kReferenceFrames table of frame_test.cpp: Modbus RTU frames, CRC included, built by
pymodbus (Debian package python3-pymodbus), an implementation independent of ours.
Run with the system interpreter: /usr/bin/python3 tests/modbus/reference_frames.py"""
import struct

from pymodbus.diag_message import RestartCommunicationsOptionRequest, RestartCommunicationsOptionResponse
from pymodbus.factory import ClientDecoder
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.pdu import ExceptionResponse
from pymodbus.register_read_message import ReadHoldingRegistersRequest, ReadHoldingRegistersResponse
from pymodbus.register_write_message import (WriteMultipleRegistersRequest, WriteMultipleRegistersResponse,
                                             WriteSingleRegisterRequest, WriteSingleRegisterResponse)


def words_of_float(value):
    high, low = struct.unpack(">HH", struct.pack(">f", value))
    return [low, high]  # the low 16 bits travel in the first register


def text_words(data):
    data = data + b"\0" * (len(data) % 2)
    return [data[i] << 8 | data[i + 1] for i in range(0, len(data), 2)]


CASES = [
    ("read 1 register at 100", ReadHoldingRegistersRequest(100, 1, unit=1)),
    ("read 10 registers at 0", ReadHoldingRegistersRequest(0, 10, unit=1)),
    ("read 61 registers at 0xFFFF, slave 247", ReadHoldingRegistersRequest(0xFFFF, 61, unit=247)),
    ("read 2 registers at 0x1234, slave 0x11", ReadHoldingRegistersRequest(0x1234, 2, unit=0x11)),
    ("write 1234 to 10", WriteSingleRegisterRequest(10, 1234, unit=1)),
    ("write 0xFFFE to 0x0200, slave 255", WriteSingleRegisterRequest(0x0200, 0xFFFE, unit=255)),
    ("write 0x00FF to 7, slave 0", WriteSingleRegisterRequest(7, 0x00FF, unit=0)),
    ("write real 1.5 to 16", WriteMultipleRegistersRequest(16, words_of_float(1.5), unit=1)),
    ("write real -273.15 to 300, slave 5", WriteMultipleRegistersRequest(300, words_of_float(-273.15), unit=5)),
    ("write -1 as two registers to 40", WriteMultipleRegistersRequest(40, [0xFFFF, 0xFFFF], unit=1)),
    ("write text AB to 0x20", WriteMultipleRegistersRequest(0x20, text_words(b"AB\0"), unit=1)),
    ("write 13 registers to 1000", WriteMultipleRegistersRequest(1000, list(range(0x0101, 0x0E0E, 0x0101)), unit=2)),
    ("write text \u0141\u00f3d\u017a in Windows-1250 to 0x30",
     WriteMultipleRegistersRequest(0x30, text_words("\u0141\u00f3d\u017a".encode("cp1250") + b"\0"), unit=1)),
    ("restart communications, clear log", RestartCommunicationsOptionRequest(toggle=True, unit=1)),
    ("restart communications, slave 0x7F", RestartCommunicationsOptionRequest(toggle=True, unit=0x7F)),
    ("reply: one register 42", ReadHoldingRegistersResponse([42], unit=1)),
    ("reply: two registers of real 1.5", ReadHoldingRegistersResponse(words_of_float(1.5), unit=1)),
    ("reply: text AB", ReadHoldingRegistersResponse(text_words(b"AB\0C"), unit=1)),
    ("reply: write single echo", WriteSingleRegisterResponse(10, 1234, unit=1)),
    ("reply: write multiple", WriteMultipleRegistersResponse(16, 2, unit=1)),
    ("reply: restart echo", RestartCommunicationsOptionResponse(toggle=True, unit=1)),
    ("reply: exception 2 to function 3", ExceptionResponse(0x03, 0x02, unit=1)),
    ("reply: exception 4 to function 16, slave 9", ExceptionResponse(0x10, 0x04, unit=9)),
]

framer = ModbusRtuFramer(ClientDecoder())
for name, message in CASES:
    packet = framer.buildPacket(message)
    print('    {"%s", {%s}},' % (name, ", ".join("0x%02X" % b for b in packet)))
