#!/usr/bin/env python3
"""The smallest lockstep bot: rides up to 10 m/s, then holds the wheelie control while the nose is
below 30 degrees and lets go above it, and prints what it saw. A starting point for bots:

    tools/control_example.py [path/to/moto]
"""
import json
import subprocess
import sys

moto = sys.argv[1] if len(sys.argv) > 1 else 'build/bin/moto'
game = subprocess.Popen([moto, '--headless', '--scene', 'TestTrack', '--prefs', '/tmp/control-example.sqlite',
                         '--control', '-'], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)


def step(hold, frames=6):
    """Holds the named controls (or keys) for `frames` frames; returns the report line after them."""
    game.stdin.write(json.dumps({'hold': hold, 'frames': frames}) + '\n')
    return json.loads(game.stdout.readline())


report = step([], 30)
for _ in range(100):
    pitch = (360 - report['euler'][0]) % 360 if 'euler' in report else 0  # nose up, degrees
    pitch = pitch - 360 if pitch > 180 else pitch
    if report.get('speed', 0) < 10 and not report.get('wheelie'):
        hold = ['Forward']
    else:
        hold = ['Forward', 'Wheelie'] if pitch < 30 else []
    report = step(hold)
    if report.get('dislodged'):
        print(f"t {report['t']:5.2f}  thrown off")
        break
    print(f"t {report['t']:5.2f}  speed {report.get('speed', 0):5.1f} m/s  pitch {pitch:5.1f}  "
          f"wheelie {report.get('wheelie')}  holding {hold}")
game.stdin.close()
game.wait()
