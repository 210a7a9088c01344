#!/usr/bin/env python3
"""A closed-loop wheelie bot that rides through the lockstep control mode, as a player would.

It sees only what a player sees (the report's pitch, speed and position), reacts to what it saw
`--delay` seconds ago, and changes what it holds at most `--decide-every` seconds. It rides the
bike up to speed, pulls the wheelie, balances it with the wheelie, throttle and brake controls,
and after `--straight` seconds steers it through a turn of `--radius` metres, then straight again.

    tools/wheelie_bot.py --bike 0                # one bike, 60 s, figures on stdout
    tools/wheelie_bot.py --all --markdown        # every motor bike, as a table
"""
import argparse
import collections
import json
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_MOTO = os.path.join(HERE, '..', 'build', 'bin', 'moto')
STEP_FRAMES = 3          # 0.05 s at the headless 60 frames a second
FRAME_DT = 1.0 / 60.0


class Moto:
    """One headless run of the game in lockstep control mode."""

    def __init__(self, moto, bike, scene='TestTrack', layout_joystick=False):
        self.prefs = tempfile.NamedTemporaryFile(suffix='.sqlite', delete=False).name
        args = [moto, '--headless', '--scene', scene, '--prefs', self.prefs, '--pref-int', f'IdBike={bike}',
                '--pref-int', f'jm={1 if layout_joystick else 0}', '--control', '-']
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def step(self, hold, frames=STEP_FRAMES):
        self.proc.stdin.write(json.dumps({'hold': sorted(hold), 'frames': frames}) + '\n')
        self.proc.stdin.flush()
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError('the game ended the run')
        report = json.loads(line)
        if 'error' in report:
            raise RuntimeError(report['error'])
        return report

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()
        os.unlink(self.prefs)


def pitch_of(report):
    """Nose-up pitch in degrees (the report's Euler x grows nose down, 0..360)."""
    x = report['euler'][0]
    return 360.0 - x if x > 180.0 else -x


def heading_of(report):
    return report['euler'][1]


class Bot:
    def __init__(self, args):
        self.a = args
        self.delay_steps = max(0, round(args.delay / (STEP_FRAMES * FRAME_DT)))
        self.decide_steps = max(1, round(args.decide_every / (STEP_FRAMES * FRAME_DT)))
        self.last = set()

    def ride(self, bike):
        a = self.a
        m = Moto(a.moto, bike)
        seen = collections.deque(maxlen=64)   # reports, newest last
        hold = set()
        phase = 'speed'
        wheelie_start = None
        wheelie_pos = None
        best = {'time': 0.0, 'distance': 0.0, 'turned': 0.0, 'radius': None}
        turn_from = None
        turned = 0.0
        last_heading = None
        radius_samples = []
        pitches = []
        speeds = []
        n = 0
        r = m.step([], 30)  # the scene settles
        t0 = r['t']
        try:
            while r['t'] - t0 < a.run_seconds:
                r = m.step(hold)
                if 'euler' not in r:
                    continue  # no bike yet
                seen.append(r)
                n += 1
                if a.trace:
                    print(f"{r['t'] - t0:6.2f} {phase:5s} pitch {pitch_of(r):6.1f} speed {r['speed']:5.1f} "
                          f"wheelie {int(r['wheelie'])} heading {heading_of(r):5.1f} steer {r['steer']:5.2f} "
                          f"hold {','.join(sorted(hold))}", file=sys.stderr)
                # What the bot measures (from the newest report, for the figures only).
                if r['wheelie'] and not r['dislodged']:
                    if wheelie_start is None:
                        wheelie_start, wheelie_pos = r['t'], r['pos']
                        turned, last_heading, radius_samples, pitches, speeds = 0.0, None, [], [], []
                    held_for = r['t'] - wheelie_start
                    pitches.append(pitch_of(r))
                    speeds.append(r['speed'])
                    if turn_from is not None:
                        h = heading_of(r)
                        if last_heading is not None:
                            d = (h - last_heading + 540.0) % 360.0 - 180.0
                            turned += d
                            rate = math.radians(d) / (STEP_FRAMES * FRAME_DT)
                            if abs(rate) > 1e-3:
                                radius_samples.append(r['speed'] / abs(rate))
                        last_heading = h
                    dist = math.dist(wheelie_pos, r['pos'])
                    if held_for > best['time']:
                        best = {'time': held_for, 'distance': None, 'turned': turned,
                                'radius': (sorted(radius_samples)[len(radius_samples) // 2] if radius_samples else None),
                                'pitch': (min(pitches), max(pitches)), 'speed': (min(speeds), max(speeds))}
                elif wheelie_start is not None:
                    wheelie_start = None
                    if phase == 'hold':
                        phase = 'speed' if not r['dislodged'] else 'fallen'
                if r['dislodged'] or (wheelie_start is not None and r['t'] - wheelie_start >= a.seconds):
                    break
                if n % self.decide_steps:
                    continue
                # The decision: from what was seen `delay` ago.
                if len(seen) <= self.delay_steps + 2:
                    continue
                old = seen[-1 - self.delay_steps]
                older = seen[-3 - self.delay_steps]
                p = pitch_of(old)
                rate = (p - pitch_of(older)) / (2 * STEP_FRAMES * FRAME_DT)
                predicted = p + rate * a.delay
                if phase == 'speed':
                    hold = {'Forward'}
                    if old['speed'] >= a.start_speed:
                        phase = 'pull'
                elif phase == 'pull':
                    hold = {'Forward', 'Wheelie'}
                    if old['wheelie']:
                        phase = 'hold'
                if phase == 'hold':
                    hold = self.balance(predicted, rate, old)
                    if wheelie_start is not None and r['t'] - wheelie_start >= a.straight:
                        if turn_from is None:
                            turn_from = r['t']
                        if abs(turned) < a.turn_degrees:
                            hold |= self.steer(old, seen[-5 - self.delay_steps])
        finally:
            m.close()
        return best

    def balance(self, predicted, rate, seen):
        """Coasting lets the bike settle on its balance point; the brake drops a nose that is too
        high, the wheelie with throttle lifts one that is too low, and short taps of it keep the
        speed up."""
        a = self.a
        lift = {'Forward', 'Wheelie'}
        tap = set(a.tap.split('+'))
        tapped = self.last == tap
        if predicted > a.high:
            act = {'Backward'}
        elif predicted < a.low:
            act = lift
        elif seen['speed'] < a.keep_speed and predicted < a.target and not tapped:
            act = tap
        else:
            act = set()
        self.last = act
        return act

    def steer(self, now, before):
        """Steers right while the turn is wider than the radius asked for (the heading rate seen
        over the last 0.2 s against speed / radius), and lets go while it is tighter."""
        d = (heading_of(now) - heading_of(before) + 540.0) % 360.0 - 180.0
        rate = math.radians(d) / (now['t'] - before['t'])
        wanted = now['speed'] / self.a.radius
        return {'Right'} if rate < wanted else set()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--moto', default=DEFAULT_MOTO)
    ap.add_argument('--bike', type=int, default=0)
    ap.add_argument('--all', action='store_true', help='every motor bike (0 to 3)')
    ap.add_argument('--seconds', type=float, default=60, help='stop once the wheelie has lasted this long')
    ap.add_argument('--straight', type=float, default=30, help='seconds of straight wheelie before the turn')
    ap.add_argument('--radius', type=float, default=20, help='m, radius of the turn')
    ap.add_argument('--turn-degrees', type=float, default=180, help='how far to turn')
    ap.add_argument('--delay', type=float, default=0.15, help='s between seeing and reacting')
    ap.add_argument('--decide-every', type=float, default=0.1, help='s between decisions')
    ap.add_argument('--start-speed', type=float, default=9, help='m/s before pulling the wheelie')
    ap.add_argument('--keep-speed', type=float, default=7, help='m/s below which the bot opens the throttle')
    ap.add_argument('--run-seconds', type=float, default=100, help='longest run of game time, fallen wheelies pulled again')
    ap.add_argument('--low', type=float, default=25, help='degrees: lift below this')
    ap.add_argument('--target', type=float, default=35, help='degrees: aim')
    ap.add_argument('--high', type=float, default=60, help='degrees: brake above this')
    ap.add_argument('--tap', default='Wheelie', help='controls tapped to keep the speed up')
    ap.add_argument('--markdown', action='store_true')
    ap.add_argument('--trace', action='store_true', help='every step on stderr')
    a = ap.parse_args()
    bot = Bot(a)
    bikes = [0, 1, 2, 3] if a.all else [a.bike]
    if a.markdown:
        print('| bike | held (s) | turned (°) | turn radius (m) | pitch (°) | speed (m/s) |')
        print('|---|---|---|---|---|---|')
    for b in bikes:
        f = bot.ride(b)
        pitch = f.get('pitch', (0, 0))
        speed = f.get('speed', (0, 0))
        radius = f['radius']
        if a.markdown:
            print(f"| {b} | {f['time']:.1f} | {abs(f['turned']):.0f} | {radius:.1f} | {pitch[0]:.0f}–{pitch[1]:.0f} | "
                  f"{speed[0]:.1f}–{speed[1]:.1f} |" if radius else
                  f"| {b} | {f['time']:.1f} | {abs(f['turned']):.0f} | – | {pitch[0]:.0f}–{pitch[1]:.0f} | "
                  f"{speed[0]:.1f}–{speed[1]:.1f} |")
        else:
            print(json.dumps({'bike': b, **f}))
        sys.stdout.flush()


if __name__ == '__main__':
    main()
