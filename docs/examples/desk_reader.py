"""Follows a Tickora desk feed: python3 desk_reader.py [host [port [prefix]]]"""
import sys
import urllib.parse

import paho.mqtt.client as mqtt

HOST = sys.argv[1] if len(sys.argv) > 1 else "localhost"
PORT = int(sys.argv[2]) if len(sys.argv) > 2 else 1883
PREFIX = sys.argv[3] if len(sys.argv) > 3 else "desk"
FIELDS = ("seq", "period", "date", "time", "open", "high", "low", "close",
          "volume", "dayvolume", "oi", "bid", "bidqty", "ask", "askqty")


class Repeats:
    """Tells, per topic, a message seen before from a new one by its seq.

    A message the broker delivers again keeps its seq and its text. A
    Tickora started again counts seq from 1: a seq at or below the topic's
    last one, with a text not seen under it, begins a new run.
    """
    KEPT = 1000  # a publisher has at most 1000 messages unconfirmed

    def __init__(self):
        self.seen = {}  # topic -> {seq: payload}, oldest first

    def repeated(self, topic, seq, payload):
        seen = self.seen.setdefault(topic, {})
        if seen.get(seq) == payload:
            return True
        if seen and seq <= next(reversed(seen)):
            seen.clear()  # a new run
        seen[seq] = payload
        if len(seen) > self.KEPT:
            del seen[next(iter(seen))]
        return False


repeats = Repeats()


def unescape(text):
    return (text.replace("%3D", "=").replace("%0D", "\r")
                .replace("%0A", "\n").replace("%25", "%"))


def on_connect(client, userdata, flags, reason_code, properties=None):
    client.subscribe(PREFIX + "/#", qos=1)


def on_subscribe(client, userdata, mid, granted, properties=None):
    print("reading", PREFIX + "/#", "at", HOST)


def on_message(client, userdata, message):
    text = message.payload.decode()
    level = message.topic[len(PREFIX) + 1:]
    if level == "status":
        print("publisher", text)
        return
    ticker, kind = level.rsplit("/", 1)
    ticker = urllib.parse.unquote(ticker)
    lines = text.split("\n") if kind == "last" else text.split(" ")
    if not lines[0].startswith("seq="):
        return
    seq = int(lines[0][4:])
    if repeats.repeated(message.topic, seq, text):
        return
    if kind == "record":
        record = dict(zip(FIELDS, lines))
        print(ticker, record["period"], record["date"], record["time"],
              "close", float(record["close"]), "volume", int(record["volume"]),
              "seq", seq)
    elif kind == "last":
        # The last line, ";fields=", names the record field of each value.
        values = {unescape(k): unescape(v)
                  for k, v in (line.split("=", 1) for line in lines[1:])
                  if not k.startswith(";")}
        print(ticker, "now", values)


# paho-mqtt 2 asks which form the callbacks take; paho-mqtt 1 (Debian 12's
# python3-paho-mqtt) has only the older one, which the callbacks take too.
if hasattr(mqtt, "CallbackAPIVersion"):
    client = mqtt.Client(mqtt.CallbackAPIVersion.VERSION2)
else:
    client = mqtt.Client()
client.on_connect = on_connect
client.on_subscribe = on_subscribe
client.on_message = on_message
client.connect(HOST, PORT)
client.loop_forever()
