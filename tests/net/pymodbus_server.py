#!/usr/bin/python3
"""An independent Modbus TCP server for the link tests: pymodbus on 127.0.0.1.

Usage: pymodbus_server.py PORT UNIT WORDS
WORDS are the holding registers from address 0, comma-separated (0x.. allowed); a request
beyond them is answered with exception 02, one for another unit id not at all.
"""
import logging
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartTcpServer

logging.disable(logging.CRITICAL)
port, unit = int(sys.argv[1]), int(sys.argv[2])
words = [int(w, 0) for w in sys.argv[3].split(",")]
device = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, words), zero_mode=True)
StartTcpServer(context=ModbusServerContext(slaves={unit: device}, single=False), address=("127.0.0.1", port))
