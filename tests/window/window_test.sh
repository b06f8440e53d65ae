#!/usr/bin/env bash
# The program with a real window under Xvfb (Mesa's software OpenGL):
# without a display it says so and ends with status 1; with one, the window
# has its title, size, class and icon, shows the theme's colours at known
# places, computes the capability given with --open and takes keys typed
# faster than its frames without losing one.
#
# usage: window_test.sh PROGRAM
set -uo pipefail
prog=$(realpath "$1")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A capability whose worked example the index document holds, so that its
# answer is SOLVED.
capability=power_electronics/pe_buck_ccm

# Without a display.
err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prog" 2>&1 >/dev/null)
status=$?
[ "$status" -eq 1 ] || fail "no display: status $status, expected 1"
case "$err" in
  "Quorvel could not open its window: "*) ;;
  *) fail "no display: message '$err'" ;;
esac

if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing"; exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs inside Xvfb: one window per theme; prints "key value" lines.
cat > "$work/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -uo pipefail
prog=$1; theme=$2; capability=$3; out=$4
export LIBGL_ALWAYS_SOFTWARE=1
"$prog" --open "$capability" --theme "$theme" >"$out/$theme.stdout" 2>"$out/$theme.stderr" &
pid=$!
wid=""
for _ in $(seq 1 300); do
  wid=$(xdotool search --class quorvel-power-electronics 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$wid" ]; then echo "window none"; kill "$pid" 2>/dev/null; exit 0; fi
echo "window $wid"
# Wait for the answer: the result heading's colour appears (bounded).
good=$5
count=0
for _ in $(seq 1 120); do
  import -window "$wid" "$out/$theme.png" 2>/dev/null
  count=$(convert "$out/$theme.png" -crop 960x800+340+50 +repage -fill black +opaque "$good" \
          -fill white -opaque "$good" -format "%[fx:round(mean*w*h)]" info: 2>/dev/null || echo 0)
  [ "${count:-0}" -gt 20 ] && break
  sleep 0.25
done
echo "good_pixels $count"
xwininfo -id "$wid" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print "size " w "x" h}'
echo "class $(xprop -id "$wid" WM_CLASS | cut -d= -f2- | tr -d ' ')"
echo "title $(xprop -id "$wid" WM_NAME | cut -d= -f2- | sed 's/^ //')"
echo "icon $(xprop -id "$wid" -f _NET_WM_ICON 32c ' $0,$1' _NET_WM_ICON | cut -d' ' -f2)"
for p in 5,5 335,60 100,840; do
  echo "pixel_$p $(convert "$out/$theme.png" -format "%[pixel:p{$p}]" info:)"
done
# Keys reach the window and it keeps running: Ctrl+K, a search, Ctrl+Enter.
xdotool key --window "$wid" ctrl+k 2>/dev/null
xdotool type --window "$wid" --delay 20 "boost" 2>/dev/null
xdotool key --window "$wid" ctrl+Return 2>/dev/null
# A fast typist: "buckxx", two BackSpace and " conv" with the keys 10 ms
# apart; the search panel (the field and its hits) must look as it does with
# "buck conv" typed slowly. Esc clears the search between the two.
side() { convert "$1" -crop 330x360+0+44 +repage "$2"; }
xdotool key --window "$wid" Escape ctrl+k 2>/dev/null
xdotool type --window "$wid" --delay 60 "buck conv" 2>/dev/null
# A loaded machine may still be working through the keys: the reference is
# the panel once two shots half a second apart agree (bounded).
side_shot() { import -window "$wid" "$out/$theme-$1.png" 2>/dev/null; side "$out/$theme-$1.png" "$out/$theme-$1-side.png"; }
side_shot slow
for _ in $(seq 1 40); do
  sleep 0.5
  cp "$out/$theme-slow-side.png" "$out/$theme-before-side.png"
  side_shot slow
  [ "$(compare -metric AE "$out/$theme-before-side.png" "$out/$theme-slow-side.png" null: 2>&1)" = 0 ] && break
done
xdotool key --window "$wid" Escape ctrl+k 2>/dev/null
xdotool type --window "$wid" --delay 10 "buckxx" 2>/dev/null
xdotool key --window "$wid" --delay 10 BackSpace BackSpace 2>/dev/null
xdotool type --window "$wid" --delay 10 " conv" 2>/dev/null
# Shots until they match (bounded): the text cursor blinks while frames go on.
differ=unknown
for _ in $(seq 1 80); do
  sleep 0.25
  side_shot fast
  differ=$(compare -metric AE "$out/$theme-slow-side.png" "$out/$theme-fast-side.png" null: 2>&1)
  [ "$differ" = 0 ] && break
done
echo "fast_typing_differs $differ"
sleep 0.5
if kill -0 "$pid" 2>/dev/null; then echo "alive yes"; else echo "alive no"; fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
INNER
chmod +x "$work/inner.sh"

check_theme() {
  local theme=$1 good=$2 panel=$3 background=$4
  local report
  # xvfb-run -a can lose the race for a display number to another server
  # starting at the same moment: try again then.
  for _ in 1 2 3; do
    report=$(xvfb-run -a -n $((100 + RANDOM % 400)) -s "-screen 0 1600x1000x24 -noreset" "$work/inner.sh" "$prog" "$theme" "$capability" "$work" "$good")
    grep -q "open display" "$work/$theme.stderr" 2>/dev/null || break
    sleep 1
  done
  echo "$report" | sed "s/^/[$theme] /"
  get() { echo "$report" | awk -v k="$1" '$1 == k { $1 = ""; sub(/^ /, ""); print; exit }'; }
  [ "$(get window)" != "none" ] || { fail "$theme: no window"; cat "$work/$theme.stderr"; return; }
  [ "$(get size)" = "1320x860" ] || fail "$theme: size $(get size)"
  [ "$(get class)" = '"quorvel-power-electronics","quorvel-power-electronics"' ] || fail "$theme: class $(get class)"
  [ "$(get title)" = '"Quorvel Power Electronics"' ] || fail "$theme: title $(get title)"
  [ "$(get icon)" = "256,256" ] || fail "$theme: icon $(get icon)"
  [ "$(get good_pixels)" -gt 20 ] 2>/dev/null || fail "$theme: no answer heading in $good"
  [ "$(get pixel_5,5)" = "$panel" ] || fail "$theme: top bar $(get pixel_5,5), expected $panel"
  [ "$(get pixel_100,840)" = "$panel" ] || fail "$theme: side panel $(get pixel_100,840), expected $panel"
  [ "$(get pixel_335,60)" = "$background" ] || fail "$theme: central panel $(get pixel_335,60), expected $background"
  [ "$(get fast_typing_differs)" = 0 ] ||
    fail "$theme: typed fast, the search panel differs from it typed slowly: $(get fast_typing_differs) pixels"
  [ "$(get alive)" = "yes" ] || { fail "$theme: the program ended under input"; cat "$work/$theme.stderr"; }
  if [ -n "${QV_WINDOW_SHOTS:-}" ]; then cp "$work/$theme.png" "$QV_WINDOW_SHOTS/window-$theme.png"; fi
}

check_theme dark "srgb(61,214,155)" "srgb(23,22,29)" "srgb(18,17,23)"
check_theme light "srgb(18,138,94)" "srgb(238,236,243)" "srgb(245,244,248)"

if [ "$failures" -eq 0 ]; then echo "window test: passed"; else echo "window test: $failures failed"; exit 1; fi
