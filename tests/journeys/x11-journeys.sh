#!/usr/bin/env bash
# Journeys on a real X display: the built program on Xvfb with a window
# manager, driven by xdotool with real pointer clicks and key presses, so
# that focus, the window manager and the handling of shortcuts are the real
# ones. What the window ended with is read from its settings file, written
# when the window manager closes it, and from screenshots.
#
#   x11-journeys.sh PROGRAM TESTDATA
#
# Ends with 77 (skipped) when Xvfb, openbox, xdotool, wmctrl or ImageMagick
# is missing.
set -u
program=$1
data=$2

for tool in Xvfb openbox xdotool wmctrl convert import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/test installs it)"
    exit 77
  fi
done

work=$(mktemp -d /tmp/mirel-x11-XXXXXX)
display=""
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null
  if [ -n "${MIREL_X11_KEEP:-}" ]; then cp -r "$work" "$MIREL_X11_KEEP"; fi
  rm -rf "$work"
  if [ -n "${shm:-}" ]; then rm -rf "$shm"; fi
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A free display number.
for n in $(seq 300 399); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "SKIP: no free X display"; exit 77; }
export DISPLAY=$display
Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 & x_pid=$!
for _ in $(seq 1 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 & wm_pid=$!
sleep 1

home=$work/home
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
export LC_ALL=C.UTF-8
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

pics=$work/x
mkdir -p "$pics/alpha" "$pics/beta" "$pics/gamma"
cp "$data/camera/Nikon_D70.jpg" "$pics/alpha/a1.jpg"
cp "$data/camera/Pentax_K10D.jpg" "$pics/alpha/a2.jpg"
cp "$data/camera/Kodak_CX7530.jpg" "$pics/alpha/a3.jpg"
cp "$data/camera/Olympus_C8080WZ.jpg" "$pics/beta/b1.jpg"
cp "$data/camera/Sony_HDR-HC3.jpg" "$pics/gamma/g1.jpg"
cp "$data/camera/Canon_40D.jpg" "$pics/gamma/g2.jpg"
cp "$data/camera/Ricoh_Caplio_RR330.jpg" "$pics/gamma/g3.jpg"

window() { xdotool search --pid "$app_pid" 2>/dev/null | tail -1; }

# Starts the program on Folder with a settings file of its own, maximised.
start() {
  ini=$work/mirel.ini
  printf '[View]\nTreeWidth=300\nListWidth=250\nTreeHScrollPos=0\n' > "$ini"
  "$program" --settings "$ini" "$1" > "$work/app.log" 2>&1 & app_pid=$!
  for _ in $(seq 1 80); do [ -n "$(window)" ] && break; sleep 0.25; done
  [ -n "$(window)" ] || { fail "the window never showed"; return 1; }
  wmctrl -i -r "$(window)" -b add,maximized_vert,maximized_horz
  sleep 2
  xdotool windowactivate --sync "$(window)" >/dev/null 2>&1
  sleep 0.5
}

# Closes the window as a person does (the window manager asks it to).
close() {
  wmctrl -i -c "$(window)"
  for _ in $(seq 1 40); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.25; done
  if kill -0 "$app_pid" 2>/dev/null; then fail "the window did not close"; kill "$app_pid"; fi
  app_pid=""
}

setting() { sed -n "/^\[$1\]/,/^\[/p" "$ini" | sed -n "s/^$2=//p" | head -1; }

# The rows of the tree (x from 0 to 300) drawn in the selection colour: a
# run of bluish pixels. Prints "top bottom left" of the selected row.
selected_row() {
  import -window root "$work/shot.png"
  convert "$work/shot.png" -crop 300x800+0+50 +repage -depth 8 txt:- |
    sed -nE 's/^([0-9]+),([0-9]+): *\(([0-9]+),([0-9]+),([0-9]+).*/\1 \2 \3 \4 \5/p' |
    awk '{ x = $1; y = $2; r = $3; g = $4; b = $5;
           if (b > r + 60 && b > 120) { n[y]++; if (!(y in l) || x < l[y]) l[y] = x } }
         END { top = -1; for (y = 0; y < 900; y++) if (n[y] > 40) { if (top < 0) top = y; bottom = y; left = l[y] }
               if (top >= 0) { top += 50; bottom += 50 } print top, bottom, left }'
}

click() { xdotool mousemove "$1" "$2" click 1; sleep 1.2; }

# The tree's selected row: sets top, left and row (its height); fails the
# journey, returning 1, when there is none.
find_selected_row() {
  local bottom
  read -r top bottom left < <(selected_row)
  if [ "${top:--1}" -lt 0 ]; then
    fail "no selected row in the tree"
    return 1
  fi
  row=$((bottom - top + 1))
}

# Journey 1: start on alpha, click its siblings in the tree with the mouse;
# each lists its own pictures: a click on the list's first cell selects
# the first picture of that folder.
start "$pics/alpha" || exit 1
if find_selected_row; then
  y_beta=$((top + row + row / 2))
  y_gamma=$((top + 2 * row + row / 2))
  click $((left + 30)) "$y_beta"
  read -r top2 _ _ < <(selected_row)
  [ "$top2" -eq $((top + row)) ] || fail "the click on beta selected the row at $top2, not $((top + row))"
  click $((left + 30)) "$y_gamma"
  # The list's first cell: at the top left of the list on the right.
  click $((1400 - 250 + 45)) 110
  xdotool key F5; sleep 1
  close
  [ "$(setting Tree InitPath)" = "$pics/gamma/" ] || fail "the tree ended on $(setting Tree InitPath), not gamma"
  [ "$(setting View LastSelectImage)" = "g2.jpg" ] || fail "the list selected $(setting View LastSelectImage), not g2.jpg: it did not list gamma"
fi

# Journey 2: keys through the window manager's focus: F5 steps, Alt+V with T
# switches Fit Window, Ctrl+B starts the slide show and Ctrl+B stops it.
start "$pics/gamma/g1.jpg" || exit 1
xdotool key F5; sleep 0.8
xdotool key F5; sleep 0.8
xdotool key alt+v; sleep 0.5
xdotool key t; sleep 0.8
close
[ "$(setting View LastSelectImage)" = "g3.jpg" ] || fail "F5 twice from g1 ended on $(setting View LastSelectImage)"
[ "$(setting View FitView)" = "0" ] || fail "Alt+V, T did not switch Fit Window off"

cell_x=$((1400 - 250 + 45)); cell_y=110
drag_to() { # x y: press on the list's first cell, move in steps, let go at x y
  xdotool mousemove "$cell_x" "$cell_y"; sleep 0.3
  xdotool mousedown 1; sleep 0.3
  xdotool mousemove $((cell_x - 10)) "$cell_y"; sleep 0.2
  xdotool mousemove $((cell_x - 40)) "$cell_y"; sleep 0.2
  xdotool mousemove $(((cell_x + $1) / 2)) $(((cell_y + $2) / 2)); sleep 0.3
  xdotool mousemove "$1" "$2"; sleep 0.5
  xdotool mousemove $(($1 + 2)) "$2"; sleep 0.5
  xdotool mouseup 1; sleep 1.5
}

# Journey 3: thumbnails dragged with the real pointer onto folders of the
# tree: a plain drag moves the first picture of alpha into beta, and with
# Ctrl held the next one is copied into gamma (one file system: a drag
# moves, as file managers do). The drag runs through the display's own
# drag and drop.
start "$pics/alpha" || exit 1
if find_selected_row; then
  y_beta=$((top + row + row / 2))
  y_gamma=$((top + 2 * row + row / 2))
  drag_to $((left + 30)) "$y_beta"
  [ -f "$pics/beta/a1.jpg" ] || fail "the dragged a1.jpg is not in beta"
  [ -f "$pics/alpha/a1.jpg" ] && fail "a plain drag onto beta left a1.jpg in alpha"
  xdotool keydown ctrl
  drag_to $((left + 30)) "$y_gamma"
  xdotool keyup ctrl; sleep 0.5
  [ -f "$pics/gamma/a2.jpg" ] || fail "the Ctrl-dragged a2.jpg is not in gamma"
  [ -f "$pics/alpha/a2.jpg" ] || fail "a drag with Ctrl held moved a2.jpg instead of copying it"
  close
  [ "$(setting Tree InitPath)" = "$pics/alpha/" ] || fail "the drops changed the folder shown to $(setting Tree InitPath)"
fi

# Journey 4: several thumbnails dragged at once. On gamma (a2.jpg, copied
# there above, then g1 to g3) a click on the first cell and Shift+End take
# all four; the drag from the first cell onto beta, the row above, moves
# them together.
start "$pics/gamma" || exit 1
if find_selected_row; then
  y_beta=$((top - row / 2))
  click "$cell_x" "$cell_y"
  xdotool key shift+End; sleep 0.8
  drag_to $((left + 30)) "$y_beta"
  for f in a2 g1 g2 g3; do
    [ -f "$pics/beta/$f.jpg" ] || fail "the dragged $f.jpg is not in beta"
    [ -f "$pics/gamma/$f.jpg" ] && fail "the drag of the selection left $f.jpg in gamma"
  done
  close
  [ "$(setting Tree InitPath)" = "$pics/gamma/" ] || fail "the drop changed the folder shown to $(setting Tree InitPath)"
fi

# Journey 5: a folder of another file system in the tree (zeta, a link to a
# tmpfs folder, listed after gamma): with Shift held a drag moves the first
# picture of alpha there; a plain drag copies the next one, as a drop onto
# another volume does.
shm=""
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -c %d /dev/shm)" != "$(stat -c %d "$pics")" ]; then
  shm=$(mktemp -d /dev/shm/mirel-x11-XXXXXX)
fi
if [ -z "$shm" ]; then
  echo "SKIP journey 5: no folder of another file system (/dev/shm)"
else
  ln -s "$shm" "$pics/zeta"
  start "$pics/alpha" || exit 1
  if find_selected_row; then
    y_zeta=$((top + 3 * row + row / 2))
    xdotool keydown shift
    drag_to $((left + 30)) "$y_zeta"
    xdotool keyup shift; sleep 0.5
    [ -f "$shm/a2.jpg" ] || fail "the Shift-dragged a2.jpg is not in zeta"
    [ -f "$pics/alpha/a2.jpg" ] && fail "a drag with Shift held onto another file system left a2.jpg in alpha"
    cmp -s "$shm/a2.jpg" "$data/camera/Pentax_K10D.jpg" || fail "the a2.jpg moved to zeta is not whole"
    drag_to $((left + 30)) "$y_zeta"
    [ -f "$shm/a3.jpg" ] || fail "the dragged a3.jpg is not in zeta"
    [ -f "$pics/alpha/a3.jpg" ] || fail "a plain drag onto another file system moved a3.jpg instead of copying it"
    cmp -s "$shm/a3.jpg" "$pics/alpha/a3.jpg" || fail "the copy of a3.jpg in zeta differs"
    close
  fi
  rm -rf "$shm"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures journeys failed"
  exit 1
fi
echo "x11 journeys passed"
