#!/usr/bin/env python3
"""Screenshots of every scene through the driver, to compare what a player sees before and after a change.

Usage: bench/startup/screens.py BUILD_DIR OUT_DIR [--window]
       bench/startup/screens.py --compare DIR_A DIR_B

Without --window the driver draws with SDL's software renderer (headless); with --window it draws with the
window's renderer (under Xvfb, which the script starts when DISPLAY is unset, SDL's software renderer drawing
into the window, as on any machine without a GPU driver; with SDL_RENDER_DRIVER=opengl in the environment,
OpenGL on Mesa's software rasteriser). --compare prints, for each picture, whether the two are byte-identical, and otherwise how many pixels
differ and by how much at most (0 to 255 per channel).
"""
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

SUIT_BURST_TABLE = {p: [[f"{s}_{r}", True] for r in range(1, 11)]
                    for s, p in enumerate(["PileDiamond", "PileHeart", "PileSpade", "PileClub"])}
SUIT_BURST_TABLE.update({
    "PileTable1": [["2_13", True], ["1_12", True], ["3_11", True]],
    "PileTable2": [["1_13", True], ["3_12", True], ["0_11", True]],
    "PileTable3": [["3_13", True], ["0_12", True], ["2_11", True]],
    "PileTable4": [["0_13", True], ["2_12", True], ["1_11", True]]})


def sessions():
    """(name, start-up options, commands); {"shot": NAME} takes a screenshot, {"draw": 1} taps the stock."""
    step = lambda s: {"cmd": "step", "seconds": s}
    yield "splash", [], [step(0.2), {"shot": "splash"}, step(1.5), {"shot": "splash-fade"}]
    yield "menu", ["--scene", "Menu"], [
        step(0.5), {"shot": "menu-policy"},
        {"cmd": "click", "object": "ButtonPolicyClose"}, step(0.3), {"shot": "menu-nickname"},
        {"cmd": "type", "object": "InputFieldName", "text": "Ann"}, {"cmd": "click", "object": "ButtonSaveName"},
        step(0.5), {"shot": "menu"},
        {"cmd": "click", "object": "ButtonOptions"}, step(0.5), {"shot": "options"}]
    play = [step(0.1), {"shot": "deal"}, step(4), {"shot": "table"},
            {"draw": 1}, step(0.5), {"shot": "drawn"},
            step(12), {"shot": "hint"},
            {"cmd": "click", "object": "PauseButton"}, step(0.5), {"shot": "pause"}]
    yield "play", ["--scene", "Game-Landscape"], play
    yield "portrait", ["--scene", "Game-Portrait", "--size", "720x1280"], [step(4), {"shot": "portrait"}]
    for kind in range(3):
        yield f"win{kind}", ["--scene", "Game-Landscape"], [
            step(4), {"cmd": "arrange", "piles": SUIT_BURST_TABLE, "state": "playing"},
            {"cmd": "frames", "n": 1, "dt": 0.5},
            {"cmd": "set_setting", "key": "endAnimation", "type": "bool", "value": True},
            {"cmd": "set_random", "values": [kind]}, {"cmd": "tap", "object": "ButtonSolve"},
            step(3), {"shot": f"win{kind}-3s"}, step(4), {"shot": f"win{kind}-7s"}]


def top_of_stock(state):
    stock = state["piles"]["PileDraw"]
    return stock[-1][0] if stock else "PileDraw"


def take(build, out, window):
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ)
    xvfb = None
    if window and not env.get("DISPLAY"):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24",
                                 "-nolisten", "tcp"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            env["DISPLAY"] = ":" + f.readline().strip()
    try:
        for name, options, commands in sessions():
            data = tempfile.mkdtemp(prefix="cascade-screens-")
            cmd = [os.path.join(build, "cascade"), "--driver", *(["--window"] if window else []),
                   "--seed", "7", "--data-dir", data, *options]
            proc = subprocess.Popen(cmd, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
            def send(c):
                proc.stdin.write(json.dumps(c) + "\n")
                proc.stdin.flush()
                answer = json.loads(proc.stdout.readline())
                if not answer.get("ok"):
                    sys.exit(f"{name}: {c} refused: {answer}")
                return answer

            for c in commands + [{"cmd": "quit"}]:
                if "shot" in c:
                    c = {"cmd": "screenshot", "path": os.path.abspath(os.path.join(out, c["shot"] + ".png"))}
                elif "draw" in c:
                    c = {"cmd": "tap", "object": top_of_stock(send({"cmd": "state"}))}
                send(c)
            proc.wait()
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()


def pixels(file):
    """The RGB bytes and size of an 8-bit, non-interlaced RGB or RGBA PNG (what the screenshots are)."""
    with open(file, "rb") as f:
        data = f.read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6) or body[12] != 0:
                sys.exit(f"{file}: not an 8-bit RGB(A) PNG")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride = zlib.decompress(idat), width * channels
    out, previous = bytearray(), bytearray(stride)
    for y in range(height):
        row_start = y * (stride + 1)
        kind, row = raw[row_start], bytearray(raw[row_start + 1:row_start + 1 + stride])
        for i in range(stride):
            a = row[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += row
        previous = row
    rgb = out if channels == 3 else bytes(v for i, v in enumerate(out) if i % 4 != 3)
    return bytes(rgb), (width, height)


def compare(a, b):
    for name in sorted(os.listdir(a)):
        pa, pb = os.path.join(a, name), os.path.join(b, name)
        if not os.path.exists(pb):
            print(f"{name}: missing in {b}")
            continue
        (ra, sa), (rb, sb) = pixels(pa), pixels(pb)
        if sa != sb:
            print(f"{name}: sizes differ {sa} {sb}")
        elif ra == rb:
            print(f"{name}: identical pixels")
        else:
            changed, worst = 0, 0
            for i in range(0, len(ra), 3):
                d = max(abs(ra[i + k] - rb[i + k]) for k in range(3))
                if d:
                    changed += 1
                    worst = max(worst, d)
            print(f"{name}: {changed} of {sa[0] * sa[1]} pixels differ, by at most {worst}")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--compare":
        compare(sys.argv[2], sys.argv[3])
    elif len(sys.argv) in (3, 4):
        take(sys.argv[1], sys.argv[2], sys.argv[3:] == ["--window"])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
