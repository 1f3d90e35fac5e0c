#!/usr/bin/env python3
"""Records the UDP payloads that cross the loopback interface while a command runs (for example
the end-to-end tests), one file per distinct payload, as fuzzing seeds.

    sudo fuzz/capture_seeds.py OUTDIR -- build/tests/test_e2e --gtest_filter='Messaging.*'

Only loopback traffic is read; nothing is sent."""
import hashlib, os, socket, struct, subprocess, sys, threading

def main():
    out = sys.argv[1]
    command = sys.argv[sys.argv.index('--') + 1:]
    os.makedirs(out, exist_ok=True)
    sniffer = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.ntohs(0x0003))
    sniffer.bind(('lo', 0))
    sniffer.settimeout(0.2)
    done = threading.Event()
    seen = set()

    def capture():
        while not done.is_set():
            try:
                frame = sniffer.recv(70000)
            except socket.timeout:
                continue
            if len(frame) < 14 + 20 or struct.unpack('!H', frame[12:14])[0] != 0x0800:
                continue
            ip = frame[14:]
            header = (ip[0] & 0x0F) * 4
            if ip[9] != 17:
                continue
            payload = ip[header + 8:struct.unpack('!H', ip[2:4])[0]]
            if not payload:
                continue
            digest = hashlib.sha1(payload).hexdigest()
            if digest in seen:
                continue
            seen.add(digest)
            with open(os.path.join(out, digest[:16]), 'wb') as f:
                f.write(payload)

    thread = threading.Thread(target=capture)
    thread.start()
    try:
        code = subprocess.call(command)
    finally:
        done.set()
        thread.join()
    print(f'{len(seen)} distinct payloads in {out}', file=sys.stderr)
    sys.exit(code)

main()
