#!/usr/bin/env bash
# Screenshots of the views under Xvfb, driven as a user would with keys and
# clicks: Home, a search ("buck rip"), the capability page opened with Enter
# (and scrolled to its figures), a question asked in words, the overview and
# About. For looking at, not a test.
#
# usage: views_shots.sh PROGRAM OUTDIR [dark|light]
set -uo pipefail
prog=$(realpath "$1"); out=$(realpath "$2"); theme=${3:-dark}
mkdir -p "$out"
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat > "$inner" <<INNER
#!/usr/bin/env bash
export LIBGL_ALWAYS_SOFTWARE=1
"$prog" --theme $theme >/dev/null 2>&1 &
pid=\$!
for _ in \$(seq 1 300); do
  wid=\$(xdotool search --class quorvel-power-electronics 2>/dev/null | head -1)
  [ -n "\$wid" ] && break
  sleep 0.1
done
sleep 2
shot() { import -window root -crop 1320x860+0+0 +repage "$out/$theme-\$1.png"; }
shot home
xdotool key --window \$wid ctrl+k; sleep 0.3
xdotool type --window \$wid --delay 40 "buck rip"; sleep 1
shot search
xdotool key --window \$wid Return; sleep 6
shot page
xdotool mousemove 700 380 click --repeat 8 5; sleep 1
shot figures
xdotool mousemove 400 22 click 1; sleep 0.3
xdotool type --window \$wid --delay 30 "Buck converter: Vin = 30 V, Vout = 5 V, L = 22 uH, fs = 200 kHz, Io = 3 A"
xdotool key --window \$wid Return; sleep 6
shot ask
xdotool mousemove 40 22 click 1; sleep 1
shot overview
xdotool mousemove 1290 22 click 1; sleep 1
shot about
kill \$pid
INNER
chmod +x "$inner"
xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1600x1000x24 -noreset" "$inner"
