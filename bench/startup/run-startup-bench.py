#!/usr/bin/env python3
"""Start-up time, idle cost and memory of the game next to a bare SDL2 program (bench_bare_sdl).

Usage: bench/startup/run-startup-bench.py BUILD_DIR [ROUNDS] [--headless]

Every measure runs the bare program and the game alternately, ROUNDS times each (default 5), and prints the
medians as a Markdown table with the ratio of the two. Without a DISPLAY it starts its own Xvfb. In windowed
runs the bare program asks SDL for its default accelerated renderer (OpenGL; on Mesa's software rasteriser
under Xvfb), the floor of a bare SDL2 program; the game picks its own (SDL's software renderer where there is
no GPU driver, as under Xvfb; SDL_RENDER_DRIVER=opengl in the environment gives it OpenGL too). Headless runs
use the game's driver and, for the bare program, SDL's dummy video driver. Each game run gets a fresh data
folder.
With --headless only the two headless rows are measured (a minute or so), which suits many rounds.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

FIRST_FRAME = "First frame shown"
PLAY_SCENE = "Game-Landscape"
# Seconds after start: the deal's glides run until about 3 s, the clock ticks once a second, and the hint
# shows from about 13.5 s (ten seconds after play starts).
DEAL_FROM, DEAL_UNTIL = 1, 2.5
IDLE_FROM, IDLE_UNTIL = 5, 12
HINT_FROM, HINT_UNTIL = 15, 25
LONGEST = HINT_UNTIL
# Foundations up to the tens, the court cards face up in four columns: the auto-complete wins.
SUIT_BURST_TABLE = {pile: [[f"{suit}_{rank}", True] for rank in range(1, 11)]
                    for suit, pile in enumerate(["PileDiamond", "PileHeart", "PileSpade", "PileClub"])}
SUIT_BURST_TABLE.update({pile: [[card, True] for card in cards] for pile, cards in {
    "PileTable1": ["2_13", "1_12", "3_11"], "PileTable2": ["1_13", "3_12", "0_11"],
    "PileTable3": ["3_13", "0_12", "2_11"], "PileTable4": ["0_13", "2_12", "1_11"]}.items()})


class Run:
    """One finished process: wall time to a marker line on stderr and to the end, CPU time, peak memory."""

    def __init__(self, cmd, env, stdin_lines=None, marker=None, cpu_samples=(), timeout=120):
        start = time.monotonic()
        proc = subprocess.Popen(cmd, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)
        self.marker_ms = None
        self.stderr = []

        def read_stderr():
            for line in proc.stderr:
                if marker and self.marker_ms is None and marker in line:
                    self.marker_ms = (time.monotonic() - start) * 1000
                self.stderr.append(line)

        reader = threading.Thread(target=read_stderr)
        reader.start()
        self.stdout = []
        if stdin_lines is not None:
            for line in stdin_lines:
                proc.stdin.write(json.dumps(line) + "\n")
                proc.stdin.flush()
                answer = proc.stdout.readline()
                self.stdout.append(json.loads(answer) if answer else None)
        self.cpu_at = {}
        for at in cpu_samples:
            time.sleep(max(0, start + at - time.monotonic()))
            self.cpu_at[at] = process_cpu_seconds(proc.pid)
        proc.stdin.close()
        self.stdout_lines = []
        rest = threading.Thread(target=lambda: self.stdout_lines.extend(proc.stdout))
        rest.start()
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        self.wall_ms = (time.monotonic() - start) * 1000
        reader.join(timeout)
        rest.join(timeout)
        if proc.returncode != 0:
            sys.exit(f"{' '.join(cmd)} failed ({proc.returncode}):\n{''.join(self.stderr[-20:])}")
        self.cpu_s = usage.ru_utime + usage.ru_stime
        self.peak_mib = usage.ru_maxrss / 1024

    def frames_drawn(self):
        for line in reversed(self.stderr):
            if "frames drawn" in line:
                return int(line.split("Cascade ended;")[1].split()[0])
        sys.exit("the game did not log its frames drawn")


def process_cpu_seconds(pid):
    """User and system time of a running process and its threads, from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Bench:
    def __init__(self, build, rounds):
        self.game = os.path.join(build, "cascade")
        self.bare = os.path.join(build, "bench", "startup", "bench_bare_sdl")
        for exe in (self.game, self.bare):
            if not os.access(exe, os.X_OK):
                sys.exit(f"{exe} is missing: build first (ninja -C {build})")
        self.rounds = rounds
        self.env = dict(os.environ)
        self.tmp = tempfile.mkdtemp(prefix="cascade-startup-")
        self.xvfb = None
        if not self.env.get("DISPLAY"):
            self.start_xvfb()

    def start_xvfb(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24",
                                      "-nolisten", "tcp"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            display = f.readline().strip()
        if not display:
            sys.exit("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display

    def close(self):
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def data_dir(self):
        return tempfile.mkdtemp(dir=self.tmp)

    def game_cmd(self, *args):
        return [self.game, "--data-dir", self.data_dir(), "--seed", "7", *args]

    def headless_env(self):
        env = dict(self.env)
        env["SDL_VIDEODRIVER"] = "dummy"
        return env

    # ---- the measures; each returns (game figure, bare figure or None) per round

    def window_first_frame(self, *scene):
        # --verbose puts the game's info lines, "First frame shown" among them, on standard error.
        game = Run(self.game_cmd("--verbose", "--frames", "1", *scene), self.env, marker=FIRST_FRAME)
        bare = Run([self.bare], self.env, marker=FIRST_FRAME)
        return game, bare

    def headless_play(self):
        game = Run(self.game_cmd("--driver", "--scene", PLAY_SCENE), self.env,
                   stdin_lines=[{"cmd": "frames", "n": 1}, {"cmd": "render"}, {"cmd": "quit"}])
        bare = Run([self.bare], self.headless_env(), marker=FIRST_FRAME)
        return game, bare

    def idle(self, seconds, samples=()):
        """A windowed play scene left alone for a while; `samples` are the seconds at which its CPU time is read."""
        # --verbose: the frames drawn are in the last info line.
        return Run(self.game_cmd("--verbose", "--scene", PLAY_SCENE, "--frames", str(int(seconds * 60))),
                   self.env, cpu_samples=samples)

    def plain_redraw(self):
        return Run([self.bare, "--frames", "600"], self.env)

    def suit_burst(self):
        """Resident memory of a headless game before and after 30 s of the suit-burst win animation."""
        rss = {"cmd": "rss"}
        lines = [{"cmd": "step", "seconds": 4},
                 {"cmd": "arrange", "piles": SUIT_BURST_TABLE, "state": "playing"},
                 {"cmd": "frames", "n": 1, "dt": 0.5},
                 {"cmd": "set_setting", "key": "endAnimation", "type": "bool", "value": True},
                 {"cmd": "render"}, rss,
                 {"cmd": "set_random", "values": [0]},
                 {"cmd": "tap", "object": "ButtonSolve"}]
        for _ in range(120):
            lines += [{"cmd": "step", "seconds": 0.25}, {"cmd": "render"}]
        lines += [{"cmd": "state"}, rss, {"cmd": "quit"}]
        return DriverSession(self.game_cmd("--driver", "--scene", PLAY_SCENE), self.env, lines)


    def windowed_session(self):
        """Peak memory of about 60 s of play in a window: the splash, the menu with its first-run panels and
        the options, a game of a few hundred stock taps and undos, then a win with each of the three win
        animations. The driver runs the frames (each one drawn to the window) as fast as it can."""
        step = lambda seconds: {"cmd": "step", "seconds": seconds}
        lines = [step(3), {"cmd": "click", "object": "ButtonPolicyClose"},
                 {"cmd": "type", "object": "InputFieldName", "text": "Bench"},
                 {"cmd": "click", "object": "ButtonSaveName"}, step(0.5),
                 {"cmd": "click", "object": "ButtonOptions"}, step(0.5),
                 {"cmd": "toggle", "object": "Sound", "on": False}, {"cmd": "toggle", "object": "Sound", "on": True},
                 {"cmd": "select", "object": "DrawCards", "index": 1},
                 {"cmd": "select", "object": "DrawCards", "index": 0},
                 {"cmd": "click", "object": "ButtonCloseOptions"}, step(0.5),
                 {"cmd": "click", "object": "ButtonPlay"}, step(4)]
        for move in range(300):
            lines.append({"cmd": "undo"} if move % 4 == 3 else {"draw": 1})
        lines.append({"cmd": "set_setting", "key": "endAnimation", "type": "bool", "value": True})
        for kind in range(3):
            lines += [{"cmd": "arrange", "piles": SUIT_BURST_TABLE, "state": "playing"},
                      {"cmd": "frames", "n": 1, "dt": 0.5},
                      {"cmd": "set_random", "values": [kind]}, {"cmd": "tap", "object": "ButtonSolve"}, step(10)]
        lines += [{"cmd": "peak"}, {"cmd": "quit"}]
        return DriverSession(self.game_cmd("--driver", "--window"), self.env, lines)


class DriverSession:
    """A driver session that reads the game's resident memory wherever a line is {"cmd": "rss"} and its peak
    where it is {"cmd": "peak"}; {"draw": 1} taps the stock's top card (its frame when it is empty)."""

    def __init__(self, cmd, env, lines):
        proc = subprocess.Popen(cmd, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        self.rss_mib = []
        self.peak_mib = None
        self.state = None

        def send(line):
            proc.stdin.write(json.dumps(line) + "\n")
            proc.stdin.flush()
            answer = json.loads(proc.stdout.readline())
            if not answer.get("ok"):
                sys.exit(f"driver refused {line}: {answer}")
            return answer

        for line in lines:
            if line in ({"cmd": "rss"}, {"cmd": "peak"}):
                field = "VmRSS:" if line["cmd"] == "rss" else "VmHWM:"
                with open(f"/proc/{proc.pid}/status") as f:
                    mib = next(int(row.split()[1]) / 1024 for row in f if row.startswith(field))
                if line["cmd"] == "rss":
                    self.rss_mib.append(mib)
                else:
                    self.peak_mib = mib
            elif "draw" in line:
                stock = send({"cmd": "state"})["piles"]["PileDraw"]
                send({"cmd": "tap", "object": stock[-1][0] if stock else "PileDraw"})
            else:
                answer = send(line)
                if line["cmd"] == "state":
                    self.state = answer
        proc.stdin.close()
        proc.wait()


def median(values):
    return statistics.median(values)


def main():
    args = [a for a in sys.argv[1:] if a != "--headless"]
    if not args:
        sys.exit(__doc__)
    bench = Bench(args[0], int(args[1]) if len(args) > 1 else 5)
    try:
        rows = measure_headless(bench) if "--headless" in sys.argv else measure(bench)
    finally:
        bench.close()
    load = ", ".join(f"{v:.1f}" for v in os.getloadavg())
    print(f"\nMedians of {bench.rounds} alternating runs; {os.cpu_count()} cores; load average at the end {load}.\n")
    print("| Measure | Cascade | Bare SDL2 | Ratio | Goal |")
    print("|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


def ratio(a, b):
    return f"{a / b:.2f}" if b else ""


def headless_rows(headless):
    g, b = median([g.wall_ms for g, _ in headless]), median([b.wall_ms for _, b in headless])
    rows = [["Headless play scene: `frames 1`, `render`, `quit`, wall time", f"{g:.0f} ms", f"{b:.0f} ms",
             ratio(g, b), "<= 3"]]
    g, b = median([g.peak_mib for g, _ in headless]), median([b.peak_mib for _, b in headless])
    rows.append(["Headless play scene: peak memory", f"{g:.1f} MiB", f"{b:.1f} MiB",
                 f"{ratio(g, b)} ({g - b:+.1f} MiB)", "<= bare + 15 MiB"])
    return rows


def measure_headless(bench):
    headless = []
    for r in range(bench.rounds):
        print(f"round {r + 1} of {bench.rounds}", file=sys.stderr)
        headless.append(bench.headless_play())
    return headless_rows(headless)


def measure(bench):
    splash, scene, headless, plain, bursts, windowed = [], [], [], [], [], []
    idle = {IDLE_FROM: [], IDLE_UNTIL: [], HINT_FROM: [], HINT_UNTIL: []}
    for r in range(bench.rounds):
        print(f"round {r + 1} of {bench.rounds}", file=sys.stderr)
        splash.append(bench.window_first_frame())
        scene.append(bench.window_first_frame("--scene", PLAY_SCENE))
        headless.append(bench.headless_play())
        plain.append(bench.plain_redraw())
        for seconds in idle:
            samples = (DEAL_FROM, DEAL_UNTIL, *idle) if seconds == LONGEST else ()
            idle[seconds].append(bench.idle(seconds, samples))
        bursts.append(bench.suit_burst())
        windowed.append(bench.windowed_session())

    def first_frame(pairs):
        return median([g.marker_ms for g, _ in pairs]), median([b.marker_ms for _, b in pairs])

    rows = []
    g, b = first_frame(splash)
    rows.append(["Window: start to first frame shown, splash", f"{g:.0f} ms", f"{b:.0f} ms", ratio(g, b),
                 "<= 1.2"])
    g, b = first_frame(scene)
    rows.append([f"Window: start to first frame shown, `--scene {PLAY_SCENE}`", f"{g:.0f} ms", f"{b:.0f} ms",
                 ratio(g, b), "<= 1.2"])
    g, b = median([g.peak_mib for g, _ in scene]), median([b.peak_mib for _, b in scene])
    rows.append(["Window: `--frames 1`, peak memory, play scene first", f"{g:.1f} MiB", f"{b:.1f} MiB",
                 f"{ratio(g, b)} ({g - b:+.1f} MiB)", "<= bare + 25 MiB"])
    rows += headless_rows(headless)

    def between(early, late):
        """CPU share of a core (read inside the longest run) and frames a second between two moments; the
        frames come from the difference between runs that end at those moments."""
        cpu, fps = [], []
        for a, z, longest in zip(idle[early], idle[late], idle[LONGEST]):
            span = late - early
            cpu.append((longest.cpu_at[late] - longest.cpu_at[early]) / span * 100)
            fps.append((z.frames_drawn() - a.frames_drawn()) / span)
        return median(cpu), median(fps)

    plain_ms = median([parse_plain(p) for p in plain])
    cpu, fps = between(HINT_FROM, HINT_UNTIL)
    rows.append(["Idle play scene with the hint showing: CPU", f"{cpu:.1f}% of a core at {fps:.0f} frames/s",
                 f"{plain_ms:.1f} ms of CPU a frame for a plain redraw loop", "", "<= 10% of a core"])
    full_ms = median([(r.cpu_at[DEAL_UNTIL] - r.cpu_at[DEAL_FROM]) * 1000 / ((DEAL_UNTIL - DEAL_FROM) * 60)
                      for r in idle[LONGEST]])
    rows.append(["One full frame of the table through the window renderer (the deal, 60 frames/s): CPU",
                 f"{full_ms:.1f} ms", f"{plain_ms:.1f} ms", ratio(full_ms, plain_ms), "<= 2"])
    cpu, fps = between(IDLE_FROM, IDLE_UNTIL)
    rows.append(["Idle play scene before the hint", f"{fps:.1f} frames/s, {cpu:.1f}% of a core", "", "",
                 "keep"])
    before = median([s.rss_mib[0] for s in bursts])
    after = median([s.rss_mib[1] for s in bursts])
    rows.append(["Resident memory before and after 30 s of the suit-burst win animation, headless",
                 f"{before:.1f} then {after:.1f} MiB ({after - before:+.1f})", "", "", "growth <= 10 MiB"])
    g, b = median([s.peak_mib for s in windowed]), median([p.peak_mib for p in plain])
    rows.append(["Window: peak memory of a session (menu, options, 300 stock taps and undos, a win with each "
                 "animation; about 60 s of play)", f"{g:.1f} MiB", f"{b:.1f} MiB (plain redraw loop)",
                 f"{ratio(g, b)} ({g - b:+.1f} MiB)", "<= bare + 40 MiB"])
    return rows


def parse_plain(run):
    # bench_bare_sdl --frames N prints "plain redraw: X ms of CPU a frame over N frames".
    for line in run.stdout_lines:
        if line.startswith("plain redraw:"):
            return float(line.split()[2])
    sys.exit("bench_bare_sdl printed no plain redraw figure")


if __name__ == "__main__":
    main()
