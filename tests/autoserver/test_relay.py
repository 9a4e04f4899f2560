"""The relay between clients and command servers, with this script playing VEMO and the clients."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kp40bus  # noqa: E402

kp40bus.run_on_private_bus()

from kp40bus import FakeVemo, Obj, Quosvr, pump, bus_connection  # noqa: E402

START_LINE = b"start server version 1.0.4 \n"


class Relay:
    """A fresh Quosvr with one registered command server and one client."""

    def __init__(self, register=True):
        self.q = Quosvr()
        assert self.q.wait_serving(), "Quosvr does not serve"
        self.vemos = [FakeVemo(self.q.folder, register=register)]
        self.client_bus = bus_connection()
        self.client = Obj(self.client_bus, "KP40Client")

    @property
    def vemo(self):
        return self.vemos[0]

    def close(self):
        for v in self.vemos:
            v.close()
        self.client_bus.close()
        self.q.close()


def read_blocks(client):
    blocks = []
    while True:
        data, size = client.getResponseBlock()
        blocks.append((bytes(data), int(size)))
        if size <= 0:
            return blocks


# Each case gets a fresh relay and checks its own outcome.
def pieces_replace_then_append(t, r):
    with open(r.vemo.command_file, "wb") as f:
        f.write(b"an older command that must go")
    t.assertEqual(r.client.SendMessageToServerNoWait(b"a" * 2500), 1)
    pump(0.2)
    t.assertEqual(r.vemo.command(), b"a" * 2500)
    t.assertEqual(r.vemo.window.posted, [])
    t.assertEqual(r.client.SendMessageToServerNoWait(b"bbbb\nbbbbb"), 1)
    t.assertEqual(r.vemo.command(), b"a" * 2500 + b"bbbb\r\nbbbbb")
    pump(2, until=lambda: r.vemo.window.posted)
    pump(0.2)
    t.assertEqual(r.vemo.window.posted, [(0x4242, 1430, 1, 1)])


def partial_piece_alone(t, r):
    t.assertEqual(r.client.SendMessageToServerNoWait(b"c" * 2500), 1)
    pump(0.3)
    t.assertEqual(r.vemo.command(), b"c" * 2500)
    t.assertEqual(r.vemo.window.posted, [])
    t.assertEqual(r.client.GetKP40ConnectionStatus(), 2)


def second_client_while_busy(t, r):
    other = Obj(bus_connection(), "KP40Client")
    t.assertEqual(r.client.SendMessageToServerNoWait(b"MakeCAMa:\n"), 1)
    t.assertEqual(other.SendMessageToServerNoWait(b"END\n"), 0)
    t.assertEqual(r.vemo.command(), b"MakeCAMa:\r\n")
    data, size = other.getResponseBlock()
    t.assertEqual((bytes(data), int(size)), (b"", -1))
    t.assertEqual(tuple(other.GetResponseBuffer(0)), (0, b"", 3))


def empty_response(t, r):
    r.client.SendMessageToServerNoWait(b"CAMQueryDirtyFlag\n")
    r.vemo.respond(b"//\n")
    t.assertEqual(tuple(r.client.GetResponseBuffer(0)), (0, b"//", 2))
    t.assertEqual(tuple(r.client.GetResponseBuffer(0)), (0, b"", 0))


def long_response(t, r):
    r.client.SendMessageToServerNoWait(b"q\n")
    text = bytes((48 + i % 10) for i in range(2501))
    r.vemo.respond(text[:2500], text[2500:])
    blocks = read_blocks(r.client)
    t.assertEqual([s for _, s in blocks], [1000, 1000, 500, 0])
    t.assertEqual(b"".join(d for d, _ in blocks), text[:2500])


def lower_slot_first(t, r):
    second = FakeVemo(r.q.folder, window=0x777, tag="b")
    r.vemos.append(second)
    r.client.SendMessageToServerNoWait(b"one\n")
    pump(2, until=lambda: r.vemo.window.posted)
    t.assertEqual(r.vemo.command(), b"one\r\n")
    t.assertFalse(os.path.exists(second.command_file))
    t.assertEqual(r.client.getServerWindowHandle(), 0x4242)
    r.vemo.server.Release()
    t.assertEqual(r.client.getServerWindowHandle(), 0x777)
    t.assertEqual(r.client.SendMessageToServerNoWait(b"two\n"), 1)
    pump(2, until=lambda: second.window.posted)
    t.assertEqual(second.command(), b"two\r\n")
    t.assertEqual(second.window.posted, [(0x777, 1430, 1, 1)])


def never_registered(t, r):
    t.assertEqual(r.client.SendMessageToServerNoWait(b"MakeChip\n"), 0)
    t.assertEqual(r.client.getServerWindowHandle(), 0xFFFFFFFF)
    t.assertEqual(tuple(r.client.getCommandServerName()), (b"", 0))
    # A window handle of 0 is refused as well.
    r.vemo.server.Register_Incoming_Command_file(r.vemo.command_file.encode())
    r.vemo.server.RegisterWindowHandle_ProcessID_WakeUpCommand(os.getpid(), 0, 1430)
    t.assertEqual(r.client.SendMessageToServerNoWait(b"MakeChip\n"), 0)
    t.assertFalse(os.path.exists(r.vemo.command_file))


def status_over_one_command(t, r):
    seen = [r.client.GetKP40ConnectionStatus()]
    vemo = FakeVemo(r.q.folder)
    r.vemos.append(vemo)
    seen.append(r.client.GetKP40ConnectionStatus())
    r.client.SendMessageToServerNoWait(b"END\n")
    seen.append(r.client.GetKP40ConnectionStatus())
    vemo.respond(b"//\n")
    seen.append(r.client.GetKP40ConnectionStatus())
    t.assertEqual(seen, [7, 2, 3, 2])
    t.assertEqual(tuple(r.client.getCommandServerName()), (b"QuorlexDesigner2", 1))
    t.assertEqual(tuple(r.client.getCommandServerVersion()), (b"2.2.7", 1))


def trace_off(t, r):
    t.assertEqual(r.q.log_text(), START_LINE)
    r.vemo.server.SetDebugTraceStatus(1)
    r.vemo.server.Register_Incoming_Command_file(b"/tmp/x.txt")
    lines = r.q.log_text()[len(START_LINE):].decode().splitlines()
    t.assertRegex(lines[0], r"^CKP40Server: \d+,tid = 0,pid = %d,   EXIT: STDMETHODIMP "
                  r"CKP40Server::SetDebugTraceStatus\(SHORT DebugTraceStatus\)$" % r.q.proc.pid)
    t.assertEqual([re.sub(r"^CKP40Server: \d+,tid = 0,pid = \d+,   ", "", l) for l in lines[1:]],
                  ["ENTER: STDMETHODIMP CKP40Server::Register_Incoming_Command_file",
                   "CKP40Server::Register_Incoming_Command_file = /tmp/x.txt",
                   "point1: STDMETHODIMP CKP40Server::Register_Incoming_Command_file",
                   "point2: STDMETHODIMP CKP40Server::Register_Incoming_Command_file"])
    r.vemo.server.SetDebugTraceStatus(0)
    before = r.q.log_text()
    t.assertTrue(before.endswith(b"ENTER: STDMETHODIMP CKP40Server::SetDebugTraceStatus(SHORT DebugTraceStatus)\n"))
    r.vemo.server.Register_Incoming_Command_file(b"/tmp/y.txt")
    r.vemo.server.CommandProcessed(b"", 0)
    t.assertEqual(r.q.log_text(), before)


def log_and_slots(t, r):
    r.vemo.server.SetDebugTraceStatus(1)
    r.vemo.server.CommandProcessed(b"", 0)
    traced = r.q.log_text()
    second = FakeVemo(r.q.folder, tag="b")
    r.vemos.append(second)
    t.assertEqual(r.q.log_text(), traced)
    r.vemo.server.Release()
    t.assertTrue(r.q.log_text().endswith(b"Destruct server Instance ID 0, thread Id = %d\n" % r.q.proc.pid))
    third = FakeVemo(r.q.folder, tag="c")
    r.vemos.append(third)
    t.assertEqual(r.q.log_text(), START_LINE)


def high_bytes(t, r):
    text = bytes(range(0x80, 0x100))
    t.assertEqual(r.client.SendMessageToServerNoWait(text), 1)
    t.assertEqual(r.vemo.command(), text)
    r.vemo.respond(text + b"\n")
    t.assertEqual(b"".join(d for d, _ in read_blocks(r.client)), text)
    r.vemo.server.ReportCommandServerNameAndVersion(b"\xb5V", b"\xe9name")
    t.assertEqual(tuple(r.client.getCommandServerName()), (b"\xe9name", 1))


CASES = [
    ("2500 bytes, then 10 bytes", pieces_replace_then_append, True),
    ("2500 bytes alone", partial_piece_alone, True),
    ("a second client while a command is in progress", second_client_while_busy, True),
    ("response //\\n", empty_response, True),
    ("a 2501-byte response", long_response, True),
    ("two command servers", lower_slot_first, True),
    ("a command server that never registered", never_registered, False),
    ("status over one command", status_over_one_command, None),
    ("SetDebugTraceStatus(0)", trace_off, True),
    ("the log and the slots", log_and_slots, True),
    ("bytes 0x80-0xFF", high_bytes, True),
]


class RelayTest(unittest.TestCase):
    def test_relay_cases(self):
        for name, case, register in CASES:
            with self.subTest(case=name):
                r = Relay(register=bool(register))
                try:
                    if register is None:  # the case brings its own command server
                        r.vemo.server.Release()
                        r.vemos[0].close()
                        r.vemos.clear()
                    case(self, r)
                finally:
                    r.close()


if __name__ == "__main__":
    unittest.main()
