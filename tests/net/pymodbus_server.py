#!/usr/bin/python3
"""An independent Modbus TCP server for the link tests: pymodbus on 127.0.0.1.

Usage: pymodbus_server.py PORT UNITS WORDS
UNITS are one unit id or several, comma-separated, each holding the same registers. WORDS are the
holding registers from address 0, comma-separated (0x.. allowed); a request beyond them is
answered with exception 02, one for another unit id with exception 0B (the gateway's target did
not answer).
"""
import logging
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartTcpServer

logging.disable(logging.CRITICAL)
port, units = int(sys.argv[1]), [int(u) for u in sys.argv[2].split(",")]
words = [int(w, 0) for w in sys.argv[3].split(",")]
device = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, words), zero_mode=True)
StartTcpServer(context=ModbusServerContext(slaves={unit: device for unit in units}, single=False),
               address=("127.0.0.1", port))
