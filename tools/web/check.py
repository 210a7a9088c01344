#!/usr/bin/env python3
"""Plays the browser page in headless Chromium and checks what it reports.

    tools/web/check.py [--page build-web/web] [--script tests/web/ride.txt]
    tools/web/check.py --frame-times     the page's frame time at "Baixa" and "Média"
    tools/web/check.py --screenshots DIR phone-shaped screenshots (19.5:9, 20:9) with touch controls

The page is served from loopback. The check rides the script from a first launch (fresh
browser profile), then reads the run's report back: the bike moved, a wheelie happened, the
frame shows the town and not a clear colour, and every stored write reached the browser's
storage. A second browser process on the same profile (the tab closed, the page opened again)
must then read the rider's name stored during the ride, store one more value and reload itself;
the reloaded page must read both. Last, a page is ridden with real touch events sent through
the browser's DevTools protocol (loopback): two fingers at once on the throttle and wheelie
buttons, the options touched to switch to the joystick, the joystick dragged. Exit status 0
when all hold.
"""
import argparse
import base64
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(1, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import devtools  # noqa: E402
import serve  # noqa: E402
from brightness import decode_png  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--no-first-run", "--no-default-browser-check", "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding", "--autoplay-policy=no-user-gesture-required",
    "--enable-logging=stderr", "--v=0",
]


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise SystemExit("check: no chromium on PATH (tools/setup.sh web installs it)")


def picture_facts(png):
    """How varied the frame is: distinct colours (6 bits a channel) and the largest one's share."""
    w, h, ch, rows = decode_png(png)
    counts = {}
    for row in rows[::2]:
        for x in range(0, w * ch, ch * 2):
            key = (row[x] >> 2, row[x + 1] >> 2, row[x + 2] >> 2)
            counts[key] = counts.get(key, 0) + 1
    total = sum(counts.values())
    return {"width": w, "height": h, "colours": len(counts), "dominant": max(counts.values()) / total}


class Browser:
    """One headless Chromium process on a profile folder, opening one page address."""

    def __init__(self, chromium, profile, url, size, log_path, scale=None, devtools_port=False):
        self.log = open(log_path, "a")
        extra = [f"--force-device-scale-factor={scale}"] if scale else []
        if devtools_port:
            # Loopback only; the chosen port is written into the profile folder.
            extra += ["--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0"]
        self.proc = subprocess.Popen(
            [chromium, *CHROMIUM_FLAGS, *extra, f"--user-data-dir={profile}", f"--window-size={size[0]},{size[1]}",
             url],
            stdout=subprocess.DEVNULL, stderr=self.log)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


def run_page(ctx, query, timeout, size=(640, 360), profile=None, scale=None, results=1):
    """Opens the page with `query`, waits for its posted result and returns it (a list of
    `results` of them when the page posts more, as one that reloads itself does)."""
    url = f"http://127.0.0.1:{ctx.port}/index.html?post=1&{query}"
    browser = Browser(ctx.chromium, profile or ctx.profile, url, size, ctx.log_path, scale)
    try:
        got = [ctx.results.get(timeout=timeout) for _ in range(results)]
        return got[0] if results == 1 else got
    except Exception:
        raise SystemExit(f"check: the page posted no result within {timeout} s ({url}); "
                         f"the browser's log is {ctx.log_path}")
    finally:
        browser.close()


def report_lines(result):
    return [json.loads(line) for line in (result.get("report") or "").splitlines() if line.strip()]


def fail(problems, result):
    for p in problems:
        print("check: FAIL:", p)
    print("check: the page's last log lines:")
    for line in (result.get("log") or [])[-40:]:
        print("   ", line)
    return 1


def ride_check(ctx, script_name):
    # The first run, on a fresh profile: the whole path from the consent to the town.
    result = run_page(ctx, f"script={script_name}&report=1&seconds=28&seed=5&shot-at=21", timeout=240)
    problems = []
    if result.get("code") != 0:
        problems.append(f"the run ended with code {result.get('code')}")
    lines = report_lines(result)
    positions = [l["pos"] for l in lines if "pos" in l]
    moved = max((math.dist(positions[0], p) for p in positions), default=0.0)
    wheelies = sum(1 for l in lines if l.get("wheelie"))
    if moved < 10:
        problems.append(f"the bike moved {moved:.1f} m (at least 10 m expected)")
    if wheelies == 0:
        problems.append("no report line shows a wheelie")
    shot = result.get("screenshot")
    facts = picture_facts(base64.b64decode(shot)) if shot else None
    if not facts:
        problems.append("no screenshot came back")
    elif facts["colours"] < 150 or facts["dominant"] > 0.5:
        problems.append(f"the frame looks like a clear colour ({facts})")
    if not result.get("persisted"):
        problems.append("a stored write had not reached the browser's storage when the run ended")
    prefs = json.loads(result.get("prefs") or "{}")
    name = prefs.get("playername", {}).get("value")
    if name != "Piloto Web":
        problems.append(f"the ride did not store the rider's name (playername is {name!r})")
    print(f"check: ride: {len(lines)} report lines, moved {moved:.1f} m, {wheelies} lines in a wheelie, "
          f"frame {facts}, frames {result.get('frames')}")
    if ctx.keep and shot:
        with open(os.path.join(ctx.keep, "ride.png"), "wb") as f:
            f.write(base64.b64decode(shot))
    if problems:
        return fail(problems, result)

    # The tab closed, a new browser process on the same profile: the stored name is still there.
    # That page stores one more value, then reloads itself: the reloaded page reads both.
    reopened, reloaded = run_page(ctx, f"seconds=3&pref-float=RenderDistance={RELOAD_DISTANCE}&then-reload=1",
                                  timeout=120, results=2)
    for label, result in (("reopened", reopened), ("reloaded", reloaded)):
        prefs = json.loads(result.get("prefs") or "{}")
        name = prefs.get("playername", {}).get("value")
        consent = prefs.get("npa", {}).get("value")
        distance = prefs.get("RenderDistance", {}).get("value")
        print(f"check: {label}: playername={name!r}, npa={consent!r}, RenderDistance={distance!r}")
        if name != "Piloto Web" or consent != 0 or distance != RELOAD_DISTANCE:
            return fail([f"the {label} page lost stored preferences"], result)
        if not result.get("persisted"):
            return fail([f"a stored write of the {label} page had not reached the browser's storage"], result)
    return touch_check(ctx)


TOUCH_SCRIPT = """# Into the town in the arrow-button layout; the riding is done by the check's fingers.
4 tap Aceitar
6 tap FecharPainel
7 tap Jogar
"""


def touch_check(ctx):
    """Rides with real touch events, as a phone's browser sends them: two fingers at once on the
    arrow layout's throttle and wheelie buttons, then the layout switched to the joystick by
    touching the options, and the joystick dragged, each read back from the bike's report."""
    path = os.path.join(ctx.work, "touch.txt")
    with open(path, "w") as f:
        f.write(TOUCH_SCRIPT)
    ctx.extra["touch.txt"] = path
    profile = tempfile.mkdtemp(prefix="moto-chromium-", dir=ctx.work)
    url = (f"http://127.0.0.1:{ctx.port}/index.html?script=touch.txt&report=1&seconds=600&seed=5"
           f"&pref-int=jm=0")
    browser = Browser(ctx.chromium, profile, url, (640, 360), ctx.log_path, devtools_port=True)
    page = None
    problems = []
    try:
        port = devtools.wait_for_port(profile)
        page = devtools.Page(port, devtools.page_socket_path(port))
        page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

        def centre(name, timeout=90):
            """Where a finger goes to touch `name` now. The page can change size under the fingers
            (it goes full screen on the first touch, a phone's bars come and go): a control's
            place is read when the finger goes down, once the same place has held over a frame."""
            deadline = time.monotonic() + timeout
            last = None
            while time.monotonic() < deadline:
                # The browser's frames, counted in the page (the game draws one on each).
                frame = page.evaluate("(() => { if (window.checkFrames === undefined) { window.checkFrames = 0;"
                                      " (function count() { window.checkFrames++; requestAnimationFrame(count); })(); }"
                                      " return window.checkFrames; })()")
                c = page.evaluate(f"window.motoPage && motoPage.controlCentre({json.dumps(name)})")
                if c:
                    here = (round(c["x"], 1), round(c["y"], 1), frame)
                    if last and last[:2] == here[:2] and here[2] > last[2]:
                        return c["x"], c["y"]
                    if not last or last[:2] != here[:2]:
                        last = here
                elif page.evaluate("window.motoPage && motoPage.problem"):
                    break
                time.sleep(0.05)
            raise devtools.DevToolsError(f"no shown control {name!r} on the page")

        def report():
            text = page.evaluate("(() => { try { return FS.readFile('/run/report.jsonl', {encoding: 'utf8'}); }"
                                 " catch (e) { return ''; } })()") or ""
            return [json.loads(line) for line in text.splitlines() if line.strip()]

        def clock():
            """(report lines so far, game time of the last one): read in the page, which is cheap."""
            return page.evaluate(
                "(() => { let text = ''; try { text = FS.readFile('/run/report.jsonl', {encoding: 'utf8'}); }"
                " catch (e) {} const lines = text.trimEnd().split('\\n').filter((l) => l);"
                " const last = lines.length ? JSON.parse(lines[lines.length - 1]) : {t: 0};"
                " return [lines.length, last.t, !!last.wheelie, !!last.dislodged, (last.steer || 0) < -0.5]; })()")

        def wait(seconds):
            """Waits `seconds` of game time (the report's clock): a slow machine plays slower."""
            start = clock()[1]
            deadline = time.monotonic() + 20 * seconds + 10
            while time.monotonic() < deadline:
                if clock()[1] >= start + seconds:
                    return
                time.sleep(0.05)
            raise devtools.DevToolsError(f"the game did not advance {seconds} s")

        def until(which, seconds):
            """Waits until the last report line shows `which` (2 a wheelie, 4 steering left), at
            most `seconds` of game time: long frames must not swallow a short touch."""
            start = clock()[1]
            deadline = time.monotonic() + 20 * seconds + 10
            while time.monotonic() < deadline:
                now = clock()
                if now[which] or now[1] >= start + seconds:
                    return
                time.sleep(0.05)

        held = {}  # finger id -> where it is on the screen

        def press(finger, name):
            """Puts `finger` down on `name`; the fingers already down stay where they are."""
            held[finger] = centre(name)
            page.fingers(dict(held))

        def lift(*fingers):
            for f in fingers or list(held):
                held.pop(f, None)
            page.fingers(dict(held))

        def tap(name):
            press(3, name)
            wait(0.15)
            lift(3)
            wait(0.3)

        def settle():
            """The first touch of a page takes it full screen, which lays the controls out anew:
            touch the riding readout first (no control; as a player's first touch goes somewhere),
            then wait until the page's size has held for a second."""
            size = lambda: page.evaluate("[innerWidth, innerHeight]")
            press(3, "Hud")
            lift(3)
            deadline, last, since = time.monotonic() + 30, None, time.monotonic()
            while time.monotonic() < deadline:
                now = size()
                if now != last:
                    last, since = now, time.monotonic()
                elif time.monotonic() - since > 1:
                    return
                time.sleep(0.1)

        def back_on_the_bike():
            """After a fall (the wheelie may end in one): the respawn button, touched, until riding."""
            wait(1)
            for _ in range(3):
                if not clock()[3]:
                    return
                tap("Respawn")
                wait(1)

        centre("Forward")  # the ride's screen is up
        settle()
        wait(0.5)
        start = clock()[0]
        press(1, "Forward")  # throttle held on the straight; a second finger pulls a wheelie
        wait(1.5)
        press(2, "Wheelie")
        until(2, 6)
        lift(2)
        wait(0.5)
        for _ in range(2):  # a second try when a fall ate the first
            back_on_the_bike()  # the wheelie may end in a fall
            if 1 not in held:
                press(1, "Forward")
            wait(0.3)
            press(2, "Left")  # and a second finger steers
            until(4, 2)
            lift()
            wait(0.3)
            if clock()[4] or any(l.get("steer", 0) < -0.5 for l in report()[start:]):
                break
        arrows = report()[start:]
        tap("Opcoes")
        tap("ModoJoystick")
        tap("FecharOpcoes")
        start = clock()[0]
        press(1, "Forward")
        press(2, "Joystick")
        wait(0.3)
        x, y = held[2]
        held[2] = (x - 90, y)
        page.fingers(dict(held))
        until(4, 2)
        lift()
        joystick = report()[start:]
        prefs = json.loads(page.evaluate("Module.ccall('moto_prefs_json', 'string', [], [])") or "{}")
    except (devtools.DevToolsError, OSError) as e:
        problems.append(f"driving the page by touch failed: {e}")
        arrows, joystick, prefs = [], [], {}
    finally:
        if page:
            page.close()
        browser.close()

    # The throttle axis is twice the number of held throttle buttons (GÁS, GRAU): 4 is two fingers.
    both = sum(1 for l in arrows if l.get("accel", 0) >= 3.9)
    wheelies = sum(1 for l in arrows if l.get("wheelie"))
    steered = min((l.get("steer", 0) for l in arrows), default=0)
    stick_steer = min((l.get("steer", 0) for l in joystick), default=0)
    positions = [l["pos"] for l in arrows + joystick if "pos" in l]
    moved = max((math.dist(positions[0], p) for p in positions), default=0.0)
    layout = prefs.get("jm", {}).get("value")
    print(f"check: touch: {both} lines with two throttle buttons held at once, {wheelies} in a wheelie, "
          f"arrow steer {steered:.2f}, "
          f"joystick steer {stick_steer:.2f}, moved {moved:.1f} m, stored layout jm={layout!r}")
    if not problems:
        if both == 0:
            problems.append("no report line has the throttle and wheelie buttons held by two fingers at once")
        if wheelies == 0:
            problems.append("the touched wheelie button pulled no wheelie")
        if steered >= 0:
            problems.append("the left arrow button, touched, did not steer left")
        if layout != 1:
            problems.append(f"touching the options did not switch to the joystick layout (jm is {layout!r})")
        if stick_steer >= 0:
            problems.append("dragging the joystick left did not steer left")
        if moved < 10:
            problems.append(f"the bike moved {moved:.1f} m under the touched throttle (at least 10 m expected)")
    if problems:
        for p in problems:
            print("check: FAIL:", p)
        return 1
    print("check: the browser page passes")
    return 0


# A value the reopened page stores and the reloaded one must read back (exact as a float).
RELOAD_DISTANCE = 321.5


QUALITY_SCRIPT = """# Into the town, then the options' graphics quality, then a steady ride.
4 tap Aceitar
6 tap FecharPainel
7 tap Jogar
12 tap Opcoes
12.5 tap {button}
13 tap FecharOpcoes
13.5 press Forward
"""


def frame_times(ctx):
    figures = {}
    for label, button in (("Baixa", "Baixa"), ("Média", "Media")):
        name = f"quality-{button}.txt"
        path = os.path.join(ctx.work, name)
        with open(path, "w") as f:
            f.write(QUALITY_SCRIPT.format(button=button))
        ctx.extra[name] = path
        profile = tempfile.mkdtemp(prefix="moto-chromium-", dir=ctx.work)
        result = run_page(ctx, f"script={name}&seconds=30&seed=5&stats-from=16", timeout=240, profile=profile)
        figures[label] = result.get("frames")
    print("page frame time in headless Chromium (SwiftShader, 1280x720 window), riding in the town:")
    for label, f in figures.items():
        print(f"  {label:6s} work per frame: mean {f['workMeanMs']:.1f} ms, median {f['workMedianMs']:.1f} ms, "
              f"p95 {f['workP95Ms']:.1f} ms; between frames (median) {f['intervalMedianMs']:.1f} ms; {f['frames']} frames")
    return 0


SHOT_SCRIPT = """# Into the town, riding, with the touch controls shown.
4 tap Aceitar
6 tap FecharPainel
7 tap Jogar
12 press Forward
"""


def screenshots(ctx, folder):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(ctx.work, "shot.txt")
    with open(path, "w") as f:
        f.write(SHOT_SCRIPT)
    ctx.extra["shot.txt"] = path
    # Landscape phones in CSS pixels at twice the density: 19.5:9 (844x390) with the arrow
    # buttons, 20:9 (915x412) with the joystick.
    scale = 2
    for label, size, layout in (("19.5x9", (844, 390), 0), ("20x9", (915, 412), 1)):
        # A headless window's page area is smaller than the window: measure, then ask for more.
        probe = run_page(ctx, "seconds=0.5", timeout=120, size=size, scale=scale,
                         profile=tempfile.mkdtemp(prefix="moto-chromium-", dir=ctx.work))
        vw, vh = probe["viewport"][:2]
        window = (size[0] + (size[0] - vw), size[1] + (size[1] - vh))
        profile = tempfile.mkdtemp(prefix="moto-chromium-", dir=ctx.work)
        result = run_page(ctx, f"script=shot.txt&seconds=19&seed=5&shot-at=18&pref-int=jm={layout}",
                          timeout=240, size=window, profile=profile, scale=scale)
        print(f"{label}: page {result['viewport']}")
        shot = result.get("screenshot")
        if not shot:
            return fail([f"no screenshot at {label}"], result)
        out = os.path.join(folder, f"browser-{label}.png")
        with open(out, "wb") as f:
            f.write(base64.b64decode(shot))
        print(f"screenshot {out}: {picture_facts(base64.b64decode(shot))}")
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--page", default=os.path.join(ROOT, "build-web", "web"))
    ap.add_argument("--script", default=os.path.join(ROOT, "tests", "web", "ride.txt"))
    ap.add_argument("--frame-times", action="store_true")
    ap.add_argument("--screenshots", metavar="DIR")
    ap.add_argument("--touch-only", action="store_true", help="only the ride by touch")
    ap.add_argument("--keep", metavar="DIR", help="keep the ride's screenshot in DIR")
    a = ap.parse_args()
    if not os.path.isfile(os.path.join(a.page, "index.html")):
        raise SystemExit(f"check: no page in {a.page} (tools/web/build.sh builds it)")

    class Ctx:
        pass

    ctx = Ctx()
    ctx.chromium = find_chromium()
    ctx.work = tempfile.mkdtemp(prefix="moto-web-check-")
    ctx.profile = os.path.join(ctx.work, "profile")
    ctx.log_path = os.path.join(ctx.work, "chromium.log")
    ctx.keep = a.keep
    ctx.extra = {"ride.txt": os.path.abspath(a.script)}
    server, ctx.results, ctx.port = serve.start(os.path.abspath(a.page), extra=ctx.extra)
    try:
        if a.frame_times:
            return frame_times(ctx)
        if a.screenshots:
            return screenshots(ctx, a.screenshots)
        if a.touch_only:
            return touch_check(ctx)
        return ride_check(ctx, "ride.txt")
    finally:
        server.shutdown()
        if not os.environ.get("MOTO_WEB_CHECK_KEEP"):
            shutil.rmtree(ctx.work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
