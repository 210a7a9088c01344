#!/usr/bin/env python3
"""A closed-loop wheelie bot that rides through the lockstep control mode, as a player would.

It sees only what a player sees (the report's pitch, speed and position), reacts to what it saw
`--delay` seconds ago, and changes what it holds at most `--decide-every` seconds. It rides the
bike up to speed, pulls the wheelie, balances it with the wheelie, throttle and brake controls,
and after `--straight` seconds steers it through a turn of `--radius` metres, then straight again.

    tools/wheelie_bot.py --bike 0                # one bike, 60 s, figures on stdout
    tools/wheelie_bot.py --all --markdown        # every motor bike, as a table
    tools/wheelie_bot.py --report                # every bike, layout and reaction delay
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
NAMES = {0: 'Rua 160', 1: 'Trilha 250', 2: 'Esportiva 600', 3: 'Polícia 300', 4: 'Bicicleta'}
# What a rider learns of each bike: the pitch below which to lift, the pitch up to which a throttle
# tap is safe (just above the bike's balance point), the speed to pull at and the speed to keep,
# and the controls that pull.
BIKE_HABITS = {
    0: {'low': 30, 'target': 46, 'start_speed': 9, 'keep_speed': 8, 'pull': 'Forward+Wheelie'},
    1: {'low': 30, 'target': 46, 'start_speed': 9, 'keep_speed': 8, 'pull': 'Forward+Wheelie'},
    2: {'low': 26, 'target': 41, 'start_speed': 9, 'keep_speed': 8, 'pull': 'Forward+Wheelie'},
    3: {'low': 30, 'target': 46, 'start_speed': 9, 'keep_speed': 8, 'pull': 'Forward+Wheelie'},
    4: {'low': 30, 'target': 40, 'start_speed': 6, 'keep_speed': 5, 'pull': 'Forward+Wheelie'},
}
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

    def step(self, hold, frames=STEP_FRAMES, stick=None):
        step = {'hold': sorted(hold), 'frames': frames}
        if stick is not None:
            step['stick'] = stick
        self.proc.stdin.write(json.dumps(step) + '\n')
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


class Wheelie:
    """Figures of one wheelie: time, distance along the ground, and the turn (the direction of
    travel from the positions; the radius is the path length over the angle turned)."""

    def __init__(self, r):
        self.start = r['t']
        self.time = 0.0
        self.distance = 0.0
        self.turned = 0.0         # degrees of travel direction, turning part only
        self.turn_distance = 0.0  # m travelled while turning
        self.pitch = [pitch_of(r), pitch_of(r)]
        self.speed = [r['speed'], r['speed']]
        self.last = r
        self.last_dir = None
        self.turn_marks = []  # (degrees turned, m travelled while turning)

    def add(self, r, turning):
        step = math.dist(self.last['pos'][::2], r['pos'][::2])
        self.time = r['t'] - self.start
        self.distance += step
        self.pitch = [min(self.pitch[0], pitch_of(r)), max(self.pitch[1], pitch_of(r))]
        self.speed = [min(self.speed[0], r['speed']), max(self.speed[1], r['speed'])]
        if step > 0.05:
            d = heading_of_travel(r, self.last)
            if turning and self.last_dir is not None and d is not None:
                self.turned += (d - self.last_dir + 540.0) % 360.0 - 180.0
                self.turn_distance += step
                self.turn_marks.append((abs(self.turned), self.turn_distance))
            self.last_dir = d
            self.last = r

    def figures(self):
        radius = self.turn_distance / math.radians(abs(self.turned)) if abs(self.turned) > 10 else None
        # The middle of the turn, past its entry: from 45 to 135 degrees turned.
        mid = None
        a = next((m for m in self.turn_marks if m[0] >= 45), None)
        b = next((m for m in self.turn_marks if m[0] >= 135), None)
        if a and b and b[0] > a[0]:
            mid = (b[1] - a[1]) / math.radians(b[0] - a[0])
        return {'mid_radius': round(mid, 1) if mid else None,'time': round(self.time, 2), 'distance': round(self.distance, 1), 'turned': round(self.turned, 1),
                'radius': round(radius, 1) if radius else None, 'pitch': [round(x, 1) for x in self.pitch],
                'speed': [round(x, 2) for x in self.speed]}


class Bot:
    def __init__(self, args):
        self.base = args  # as given; each ride fills in the bike's habits
        self.a = args
        self.delay_steps = max(0, round(args.delay / (STEP_FRAMES * FRAME_DT)))
        self.decide_steps = max(1, round(args.decide_every / (STEP_FRAMES * FRAME_DT)))
        self.last = set()
        self.steered = 0  # decisions in a row with the steering held
        self.stick_x = 0.0

    def ride(self, bike):
        """Rides one bike; returns the figures of its longest wheelie."""
        a = argparse.Namespace(**vars(self.base))
        for k, v in BIKE_HABITS.get(bike, BIKE_HABITS[0]).items():
            if getattr(a, k) is None:
                setattr(a, k, v)
        self.a = a
        self.last, self.steered, self.stick_x = set(), 0, 0.0
        m = Moto(a.moto, bike, scene=a.scene, layout_joystick=a.stick)
        seen = collections.deque(maxlen=64)   # reports, newest last
        hold = set()
        stick = None
        phase = 'speed'
        run = None    # the wheelie under way, measured from the newest report
        best = None
        pulled_at = lift = None
        n = 0
        r = m.step([], 30)  # the scene settles
        t0 = r['t']
        try:
            while r['t'] - t0 < a.run_seconds:
                r = m.step(hold, stick=stick)
                if 'euler' not in r:
                    continue  # no bike yet
                seen.append(r)
                n += 1
                if a.trace:
                    print(f"{r['t'] - t0:6.2f} {phase:5s} pitch {pitch_of(r):6.1f} speed {r['speed']:5.1f} "
                          f"wheelie {int(r['wheelie'])} heading {heading_of(r):5.1f} steer {r['steer']:5.2f} "
                          f"hold {','.join(sorted(hold))} pos {r['pos'][0]:.1f} {r['pos'][1]:.2f} {r['pos'][2]:.1f}", file=sys.stderr)
                if r['wheelie'] and not r['dislodged']:
                    if run is None:
                        run = Wheelie(r)
                        if pulled_at is not None and lift is None:
                            lift = r['t'] - pulled_at
                    run.add(r, turning=run.time >= a.straight and abs(run.turned) < a.turn_degrees)
                    if best is None or run.time > best.time:
                        best = run
                elif run is not None:
                    run = None
                    if phase == 'hold':
                        phase = 'speed'
                if r['dislodged'] or (run is not None and run.time >= a.seconds):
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
                # The speed a moment ahead, as a rider judges it from how fast it is changing.
                speed = old['speed'] + (old['speed'] - older['speed']) / (2 * STEP_FRAMES * FRAME_DT) * a.delay
                if phase == 'speed':
                    # Up to the pulling speed, or down to it after a dropped wheelie at speed.
                    if speed < a.start_speed:
                        hold = {'Forward'}
                    elif speed > a.start_speed + 3:
                        hold = {'Backward'}
                    else:
                        hold = set()
                        phase = 'pull'
                        if pulled_at is None:
                            pulled_at = r['t']
                if phase == 'pull':
                    hold = set(a.pull.split('+'))
                    if (old['wheelie'] if a.pull_until == 'up' else predicted >= a.low):
                        phase = 'hold'
                if phase == 'hold':
                    turning = run is not None and run.time >= a.straight and abs(run.turned) < a.turn_degrees
                    hold = self.balance(predicted, rate, old, turning)
                    stick = None
                    if turning and a.stick:
                        stick = [self.steer_stick(seen), 0.0]
                    elif turning:
                        hold |= self.steer(seen)
        finally:
            m.close()
        f = best.figures() if best else {'time': 0.0}
        f['lift'] = round(lift, 2) if lift is not None else None  # s from the first pull to the front up
        return f

    def balance(self, predicted, rate, seen, turning=False):
        """Coasting lets the bike settle on its balance point; the brake drops a nose that is too
        high, the wheelie with throttle lifts one that is too low, and short taps of it keep the
        speed up."""
        a = self.a
        # While steering the throttle no longer pulls the weight forward: the wheelie control alone
        # lifts enough then.
        lift = {'Wheelie'} if turning else {'Forward', 'Wheelie'}
        tap = set(a.tap.split('+'))
        tapped = self.last == tap
        # Leaning into a turn lowers the nose's balance point: the bot lifts sooner then.
        low = a.turn_low if turning else a.low
        if predicted > a.high:
            act = {'Backward'}
        elif predicted < low:
            act = lift
        elif seen['speed'] < a.keep_speed and predicted < a.target and not tapped:
            act = tap
        else:
            act = set()
        self.last = act
        return act

    def steer_stick(self, seen):
        """The joystick layout's analog steering: a small deflection that grows while the path
        bends less than speed / radius asks, and shrinks while it bends more."""
        d = self.delay_steps
        if len(seen) < d + 14:
            return self.stick_x
        rate = travel_rate(seen, d)
        if rate is None:
            return self.stick_x
        wanted = seen[-1 - d]['speed'] / self.a.radius
        self.stick_x += 0.05 if rate < wanted else -0.05
        self.stick_x = min(max(self.stick_x, 0.0), self.a.max_stick)
        return self.stick_x

    def steer(self, seen):
        """Steers right while the path bends less than the radius asked for: the direction of
        travel (from the positions seen, `delay` old) over the last 0.3 s against speed / radius.
        It holds the steering for at most `--steer-run` decisions in a row, as a rider eases into a
        turn."""
        d = self.delay_steps
        if len(seen) < d + 14:
            return set()
        now = heading_of_travel(seen[-1 - d], seen[-4 - d])
        before = heading_of_travel(seen[-7 - d], seen[-10 - d])
        if now is None or before is None:
            return set()
        turn = (now - before + 540.0) % 360.0 - 180.0
        rate = math.radians(turn) / (seen[-1 - d]['t'] - seen[-7 - d]['t'])
        wanted = seen[-1 - d]['speed'] / self.a.radius
        steer = rate < wanted and self.steered < self.a.steer_run
        self.steered = self.steered + 1 if steer else 0
        return {'Right'} if steer else set()


def travel_rate(seen, d):
    """Turn rate of the direction of travel (rad/s) seen `d` steps ago, over 0.3 s."""
    now = heading_of_travel(seen[-1 - d], seen[-4 - d])
    before = heading_of_travel(seen[-7 - d], seen[-10 - d])
    if now is None or before is None:
        return None
    turn = (now - before + 540.0) % 360.0 - 180.0
    return math.radians(turn) / (seen[-1 - d]['t'] - seen[-7 - d]['t'])


def heading_of_travel(now, before):
    """Direction of travel in degrees (0 ahead, growing to the right), or None when standing."""
    dx = now['pos'][0] - before['pos'][0]
    dz = now['pos'][2] - before['pos'][2]
    if dx * dx + dz * dz < 1e-6:
        return None
    return math.degrees(math.atan2(dx, dz))


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--moto', default=DEFAULT_MOTO)
    ap.add_argument('--bike', type=int, default=0)
    ap.add_argument('--scene', default='TestTrack', help='scene to ride in (TestTrack, TownTest, ...)')
    ap.add_argument('--all', action='store_true', help='every motor bike (0 to 3)')
    ap.add_argument('--seconds', type=float, default=60, help='stop once the wheelie has lasted this long')
    ap.add_argument('--straight', type=float, default=30, help='seconds of straight wheelie before the turn')
    ap.add_argument('--radius', type=float, default=20, help='m, radius of the turn')
    ap.add_argument('--turn-degrees', type=float, default=180, help='how far to turn')
    ap.add_argument('--delay', type=float, default=0.15, help='s between seeing and reacting')
    ap.add_argument('--decide-every', type=float, default=0.1, help='s between decisions')
    ap.add_argument('--start-speed', type=float, default=None, help='m/s before pulling the wheelie (default: per bike)')
    ap.add_argument('--keep-speed', type=float, default=None, help='m/s below which the bot taps the throttle (default: per bike)')
    ap.add_argument('--run-seconds', type=float, default=100, help='longest run of game time, fallen wheelies pulled again')
    ap.add_argument('--low', type=float, default=None, help='degrees: lift below this (default: per bike)')
    ap.add_argument('--pull', default=None, help="controls held to pull the wheelie (default: per bike)")
    ap.add_argument('--pull-until', choices=['up', 'low'], default='low',
                    help="pull until the front is seen up ('up') or until the nose is about to pass --low")
    ap.add_argument('--turn-low', type=float, default=30, help='degrees: lift below this while turning')
    ap.add_argument('--target', type=float, default=None, help='degrees: no throttle taps above this (default: per bike)')
    ap.add_argument('--high', type=float, default=62, help='degrees: brake above this')
    ap.add_argument('--tap', default='Wheelie', help='controls tapped to keep the speed up')
    ap.add_argument('--steer-run', type=int, default=4, help='most decisions in a row with the steering held')
    ap.add_argument('--stick', action='store_true', help='joystick layout: steer with the stick, analog')
    ap.add_argument('--max-stick', type=float, default=0.6, help='largest stick deflection used to steer')
    ap.add_argument('--markdown', action='store_true')
    ap.add_argument('--trace', action='store_true', help='every step on stderr')
    ap.add_argument('--report', action='store_true',
                    help='the figures table: every motor bike, both layouts, straight and with the turn, '
                         'at each of --delays')
    ap.add_argument('--delays', default='0.15,0.2,0.25', help='reaction delays (s) for --report')
    a = ap.parse_args()
    if a.report:
        report(a)
        return
    bot = Bot(a)
    bikes = [0, 1, 2, 3] if a.all else [a.bike]
    if a.markdown:
        print('| bike | held (s) | distance (m) | turned (°) | turn radius (m), whole / 45–135° | pitch (°) | speed (m/s) |')
        print('|---|---|---|---|---|---|---|')
    for b in bikes:
        f = bot.ride(b)
        if a.markdown:
            radius = f"{f['radius']:.0f}" if f.get('radius') else '–'
            radius += f" / {f['mid_radius']:.0f}" if f.get('mid_radius') else ''
            pitch, speed = f.get('pitch', [0, 0]), f.get('speed', [0, 0])
            print(f"| {NAMES.get(b, b)} | {f['time']:.1f} | {f.get('distance', 0):.0f} | {abs(f.get('turned', 0)):.0f} | "
                  f"{radius} | {pitch[0]:.0f}–{pitch[1]:.0f} | {speed[0]:.1f}–{speed[1]:.1f} |")
        else:
            print(json.dumps({'bike': b, **f}))
        sys.stdout.flush()


def report(a):
    """Rides every motor bike in both layouts at each reaction delay, once straight on and once with
    the turn after --straight seconds, four games at a time, and prints one table row per bike,
    layout and delay."""
    from concurrent.futures import ThreadPoolExecutor
    delays = [float(d) for d in a.delays.split(',')]
    jobs = [(b, stick, d, turn) for b in (0, 1, 2, 3) for stick in (False, True) for d in delays for turn in (False, True)]

    def ride(job):
        b, stick, d, turn = job
        args = argparse.Namespace(**vars(a))
        args.stick, args.delay = stick, d
        if not turn:
            args.straight = 1e9
        return job, Bot(args).ride(b)

    with ThreadPoolExecutor(4) as pool:
        done = dict(pool.map(ride, jobs))
    print(f'Longest wheelie of a {a.run_seconds:.0f} s ride (stopped at {a.seconds:.0f} s), deciding every '
          f'{a.decide_every:.2f} s; the turn starts after {a.straight:.0f} s of wheelie and asks for '
          f'{a.radius:.0f} m over {a.turn_degrees:.0f} degrees.')
    print()
    print('| bike | controls | delay (s) | pull (s) | straight: held (s) | speed (m/s) | with the turn: held (s) | turned (°) | radius (m), 45–135° |')
    print('|---|---|---|---|---|---|---|---|---|')
    for b in (0, 1, 2, 3):
        for stick in (False, True):
            for d in delays:
                f, g = done[(b, stick, d, False)], done[(b, stick, d, True)]
                speed = f.get('speed', [0, 0])
                mid = f"{g['mid_radius']:.0f}" if g.get('mid_radius') else '–'
                lift = f"{f['lift']:.1f}" if f.get('lift') is not None else '–'
                print(f"| {NAMES[b]} | {'stick' if stick else 'buttons'} | {d:.2f} | {lift} | {f['time']:.1f} | "
                      f"{speed[0]:.1f}–{speed[1]:.1f} | {g['time']:.1f} | {abs(g.get('turned', 0)):.0f} | {mid} |")
    sys.stdout.flush()

if __name__ == '__main__':
    main()
