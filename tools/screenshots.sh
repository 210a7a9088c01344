#!/bin/sh
# Retakes the screenshots of docs/screenshots: the menu, the riding screen and the options at
# every phone shape the layouts are made for (the two tall phones with a notch's safe-area
# insets, and two phones at their own pixel sizes), and the night track. Needs a built game (build/bin/moto) and xvfb-run.
#   tools/screenshots.sh [BUILD_DIR]
set -eu
build=${1:-build}
out=docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MOTO_LOCAL_PORT=0 MOTO_URL_OPENER=true ALSOFT_DRIVERS=null

shot() {  # name size insets scene script at [extra flags]
    name=$1 size=$2 insets=$3 scene=$4 script=$5 at=$6
    shift 6
    w=${size%x*} h=${size#*x}
    until=$(awk "BEGIN { print $at + 0.5 }")
    rm -f "$work/p.sqlite"
    xvfb-run -a -s "-screen 0 ${w}x${h}x24" "$build/bin/moto" --scene "$scene" --prefs "$work/p.sqlite" \
        --pref-int npa=0 --pref-int Mode=2 --pref-float Money=37.5 --window "$size" --safe-insets "$insets" \
        --script "$script" --screenshot "$out/$name.png" --at "$at" --seconds "$until" "$@" >"$work/log" 2>&1 ||
        { cat "$work/log"; exit 1; }
}

printf '0.5 tap FecharPainel\n' >"$work/menu.txt"
printf '0.5 press Forward\n3.5 release Forward\n' >"$work/ride.txt"
printf '1 tap Opcoes\n' >"$work/options.txt"
for shape in 4x3:1024x768:0,0,0,0 16x10:1280x800:0,0,0,0 16x9:1280x720:0,0,0,0 \
    19.5x9:1560x720:60,0,30,0 20x9:1600x720:30,0,60,0; do
    tag=${shape%%:*} rest=${shape#*:}
    size=${rest%%:*} insets=${rest#*:}
    shot "menu-$tag" "$size" "$insets" 1 "$work/menu.txt" 1.5
    shot "play-$tag" "$size" "$insets" 2 "$work/ride.txt" 4
    shot "options-$tag" "$size" "$insets" 2 "$work/options.txt" 2
done
# Phones at their own pixel sizes (a 19.5:9 and a 20:9 phone held sideways).
for size in 2340x1080 2400x1080; do
    shot "menu-$size" "$size" 0,0,0,0 1 "$work/menu.txt" 1.5
    shot "play-$size" "$size" 0,0,0,0 2 "$work/ride.txt" 4
    shot "options-$size" "$size" 0,0,0,0 2 "$work/options.txt" 2
done
printf '0.5 press Forward\n2.5 release Forward\n' >"$work/night.txt"
shot night 1280x720 0,0,0,0 NightTrack "$work/night.txt" 4
printf '0.5 tap TrocarCamera\n1 press Forward\n' >"$work/camera.txt"
shot bike-camera 1280x720 0,0,0,0 2 "$work/camera.txt" 3
