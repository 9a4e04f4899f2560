"""One call on the session bus with arguments of any type, as a client program may send them:
buscall.py DEST PATH INTERFACE MEMBER [ARGUMENT ...], each argument a Python expression over the
dbus module (for example "dbus.Array([], signature='i')"); the signature follows from their types.
A PATH "@COLLECTION" calls a new enumerator of that collection, made on this connection (it lives as
long as its client), and then asks it for one element more.
Prints {"reply": [...]} or {"error": [name, message]} as JSON, and "next" with the enumerator's."""
import json
import sys

import dbus


def answer(call):
    try:
        reply = call()
    except dbus.DBusException as e:
        return {"error": [e.get_dbus_name(), e.get_dbus_message()]}
    if reply is None:
        reply = []
    elif not isinstance(reply, tuple):
        reply = [reply]
    return {"reply": list(reply)}


def main():
    dest, path, iface, member = sys.argv[1:5]
    args = [eval(a, {"dbus": dbus}) for a in sys.argv[5:]]
    bus = dbus.SessionBus()
    enumerator = path.startswith("@")
    if enumerator:
        path = bus.call_blocking(dest, path[1:], "org.freedesktop.DBus.Properties", "Get", "ss",
                                 ["", "_NewEnum"])
    out = answer(lambda: bus.call_blocking(dest, path, iface or None, member, None, args, timeout=60))
    if enumerator:
        out["next"] = answer(lambda: bus.call_blocking(dest, path, "QuorlexDesigner2.IEnumVARIANT", "Next", "u",
                                                       [1])).get("reply", [])
    print(json.dumps(out))


if __name__ == "__main__":
    main()
