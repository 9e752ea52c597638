#!/usr/bin/env bash
# Acceptance: a short working day in the built program, under a real X server (Xvfb)
# with a window manager (openbox), driven by keys through xdotool, and the data files
# checked afterwards with the sqlite3 shell: open, add a contact (clicking the waiting
# browse behind its form on the way, and a long Entry Refused box read with xwininfo to
# be centred on the form), put it on the HOT list,
# give it a recall date, add a task through Tasks/Issues, Exit; then a second day with
# every option on: Alt alone and F10 reaching the menu bar, an envelope printed to a PDF
# file of its own, Alt letters and Escape
# in Options, the call list and the import (a card imported), an export to a .vcf name.
#
#   tests/acceptance/run.sh [--install] [build-dir]   (default: $VX_BUILD_DIR or ./build)
#
# Without Xvfb, openbox, xdotool, xprop, xwininfo, sqlite3 or pdftotext it says so and
# succeeds (skipped);
# with --install, run as root, it installs them first. Every
# wait is for something to happen (a window mapped, a row stored, the program gone),
# bounded by a deadline; none is a fixed pause.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
install=0
if [[ ${1:-} == --install ]]; then
  install=1
  shift
fi
build="${1:-${VX_BUILD_DIR:-$here/build}}"
# Absolute: the program is started from inside its data folder.
[[ -d $build ]] && build=$(cd "$build" && pwd)
program="$build/app/vendrix"

# tool -> the Debian package that has it
declare -A package=([Xvfb]=xvfb [openbox]=openbox [xdotool]=xdotool [xprop]=x11-utils [xwininfo]=x11-utils [sqlite3]=sqlite3 [pdftotext]=poppler-utils)
missing() {
  local out=()
  for tool in "${!package[@]}"; do command -v "$tool" >/dev/null 2>&1 || out+=("${package[$tool]}"); done
  echo "${out[*]}"
}
# With --install (CI) and as root, what is missing is installed first, as tools/vx does.
if [[ -n $(missing) && $install == 1 && $(id -u) -eq 0 ]]; then
  echo "acceptance: installing $(missing)"
  # shellcheck disable=SC2046
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $(missing); } >/dev/null ||
    echo "acceptance: could not install $(missing)"
fi
if [[ -n $(missing) ]]; then
  echo "acceptance: skipped, these Debian packages are not installed: $(missing)"
  exit 0
fi
if [[ ! -x $program ]]; then
  echo "acceptance: $program is not built" >&2
  exit 1
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "acceptance: FAILED: $*" >&2
  [[ -s $work/program.log ]] && sed 's/^/  program: /' "$work/program.log" >&2
  for f in "$work"/data/*.TPS; do
    [[ -e $f ]] && echo "  $(basename "$f"): $(sqlite3 -readonly "$f" .dump 2>/dev/null | grep -c INSERT) rows" >&2
  done
  exit 1
}

# Runs the command until it succeeds, for at most $1 seconds.
within() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# The one value a query of a data file answers.
query() { sqlite3 -readonly "$work/data/$1" "$2" 2>/dev/null; }
# Waits until the query answers the expected value.
answers() { test "$(query "$1" "$2")" = "$3"; }
expect() {
  local file=$1 sql=$2 want=$3 what=$4
  within 15 answers "$file" "$sql" "$want" ||
    fail "$what: $sql gave '$(query "$file" "$sql")', not '$want'"
  echo "acceptance: $what"
}
keys() { xdotool key --delay 40 "$@"; }
# Whether the active window is that window, or has that title (asked anew at each try).
front() { test "$(xdotool getactivewindow)" = "$1"; }
titled() { test "$(xdotool getactivewindow getwindowname)" = "$1"; }
# The message box of that title, once it is the active window.
box() {
  within 15 titled "$1" && xdotool getactivewindow
}
# A window's centre on the screen, as "x y" (xwininfo's absolute place is the window's own,
# inside the frame the window manager gives it).
centre() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print int(x + w / 2), int(y + h / 2) }'
}
# Whether the window's centre is that of the point "x y": across within 6 pixels, and down
# within the window manager's title bar (24), which a box placed before it is mapped and one
# centred again once shown count differently.
centred() {
  local at want
  read -r -a at <<<"$(centre "$1")"
  read -r -a want <<<"$2"
  local dx=$((at[0] - want[0])) dy=$((at[1] - want[1]))
  ((dx <= 6 && -dx <= 6 && dy <= 24 && -dy <= 24))
}
typed() { xdotool type --delay 40 "$1"; }
tabs() { for ((i = 0; i < $1; i++)); do keys Tab; done; }

# --- the X server, the window manager, the program ---------------------------------------
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
within 15 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
# A window mapped while the window manager is still starting may stay unmanaged.
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
within 15 wm_up || fail "openbox did not start"

mkdir -p "$work/data"
(cd "$work/data" && QT_QPA_PLATFORM=xcb exec "$program") >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)

frame=$(timeout 20 xdotool search --sync --onlyvisible --name '^  Vendrix ' | head -n1) ||
  fail "the frame did not open"
# The window manager takes the frame once it is up; then the frame has the keyboard.
within 15 xdotool windowactivate --sync "$frame" || fail "the frame could not be activated"
within 15 front "$frame" || fail "the frame is not active"
echo "acceptance: the frame is open"

# --- the working day ----------------------------------------------------------------------
# Each step waits for what the last one stored; keys typed meanwhile queue up in order,
# and a window a key opens is open before the next key is read.
# The opening sequence: the splash, then the Customers browse, which opens the file.
within 20 test -e "$work/data/CONTACTS.TPS" || fail "the Customers browse did not open"
echo "acceptance: the Customers browse is open"

# Insert: the new contact's number is reserved at once and its form opens on the first
# entry. Ph1 is two entries on, Contact the next; Enter is OK.
keys alt+i
expect CONTACTS.TPS "SELECT count(*) FROM Contacts" 1 "a contact number reserved"
# The waiting browse clicked, on the title bar it shows above the form and on its list: the
# form stays in front and the keys go on into the entry they were in.
xdotool mousemove --window "$frame" 200 32 click 1 mousemove --window "$frame" 15 180 click 1
tabs 2
# A phone of letters, then Escape: the one-line question whether to save is centred on the
# form that asks it, and Cancel goes back into the form. OK refuses the phone in a box of
# several lines, centred on the same form (not put at the screen's left edge); its OK puts
# the keys back into the entry, its text selected to be typed over.
typed 555-CALL-NOW
keys Escape
question=$(box "Save Record") || fail "Escape on a changed form did not ask to save it"
form_centre=$(centre "$question")
keys Escape
within 15 front "$frame" || fail "Cancel did not go back to the form"
keys Return
refused=$(box "Entry Refused") || fail "a phone of letters was not refused"
within 5 centred "$refused" "$form_centre" ||
  fail "Entry Refused is centred at $(centre "$refused"), its form at $form_centre"
echo "acceptance: a long message box is centred on its form"
keys Return
within 15 front "$frame" || fail "Entry Refused did not close"
typed 4155551234
keys Tab
typed "Ada Lovelace"
keys Return
expect CONTACTS.TPS "SELECT count(*) FROM Contacts WHERE CONTACT = 'Ada Lovelace' AND TP1 = '4155551234'" 1 \
  "a contact added"
pid=$(query CONTACTS.TPS "SELECT PID FROM Contacts WHERE CONTACT = 'Ada Lovelace'")

# Back in the list on the saved contact: Add to HOT List.
keys alt+a
expect CONTACTS.TPS "SELECT LEADCAT FROM Contacts WHERE PID = $pid" HOT "on the HOT list"

# Change (Enter), then the recall date: the 18th entry after PID in window order.
keys Return
tabs 18
typed 01/15/2027
keys Return
recall=$(($(date -u -d 2027-01-15 +%s) / 86400 + 719163)) # day 1 is 1 January of year 1
expect CONTACTS.TPS "SELECT RCDATE FROM Contacts WHERE PID = $pid" "$recall" "a recall date set"

# Change again, Tasks/Issues (the 22nd stop after PID: the entries, Exit, OK, then it);
# Insert a task (its number reserved at once), its description four entries on, OK.
keys Return
tabs 22
keys space
within 15 test -e "$work/data/ISSUE.TPS" || fail "Tasks/Issues did not open the issue browse"
keys alt+i
expect ISSUE.TPS "SELECT count(*) FROM Issue" 1 "a task number reserved"
tabs 4
typed "Call back about the quote"
keys Return
expect ISSUE.TPS "SELECT count(*) FROM Issue WHERE DESC = 'Call back about the quote' AND trim(CONPID) = '$pid'" 1 \
  "a task added through Tasks/Issues"

# Escape closes the issue browse, the form (nothing changed: no question), the browse;
# then File > Exit ends the program.
keys Escape Escape Escape
keys alt+f x
within 20 bash -c "! kill -0 $program_pid" || fail "the program did not end after Exit"
wait "$program_pid" || fail "the program ended with status $?"

# --- the files afterwards -----------------------------------------------------------------
test "$(query CONTACTS.TPS 'SELECT count(*) FROM Contacts')" = 1 || fail "other contacts were stored"
test "$(query CONTACTS.TPS 'PRAGMA integrity_check')" = ok || fail "CONTACTS.TPS is damaged"
test "$(query ISSUE.TPS 'PRAGMA integrity_check')" = ok || fail "ISSUE.TPS is damaged"

# --- a second day, every option on ---------------------------------------------------------
# The window's own Alt letters win over the menus (Alt+B ticks "Billing work log" in
# Options, the Browse menu stays shut), Escape is Cancel in Options and Close in the
# export, and the export writes the format its name says.
ini() { grep -i "^$1=" "$work/data/korvan.INI" | tail -n1 | cut -d= -f2 | tr -d '\r'; }
# A data folder of its own: the Customers browse makes its file as it opens, which is how
# this run knows it is up (a menu choice before would close it as it opens).
mkdir "$work/day1"
mv "$work/data"/* "$work/day1"/
printf '[Options]\r\nBilling=1\r\nTransfer=1\r\nImportLeads=1\r\nContactReports=1\r\nEnvelope=1\r\nReminder=1\r\n' \
  >"$work/data/korvan.INI"
# A user of its own, whose station starts no reminder: its window would take the keys.
mkdir -p "$work/home/.config/vendrix"
printf '[Reminder]\nCommand=true\n' >"$work/home/.config/vendrix/station.ini"
(cd "$work/data" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=xcb \
  exec "$program") >>"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
frame=$(timeout 20 xdotool search --sync --onlyvisible --name '^  Vendrix ' | head -n1) ||
  fail "the frame did not open again"
within 15 xdotool windowactivate --sync "$frame" || fail "the frame could not be activated"
within 20 test -e "$work/data/CONTACTS.TPS" || fail "the Customers browse did not open again"
keys alt+i
expect CONTACTS.TPS "SELECT count(*) FROM Contacts" 1 "a second day's contact number reserved"
tabs 3
typed "Grace Hopper"
keys Return
expect CONTACTS.TPS "SELECT count(*) FROM Contacts WHERE CONTACT = 'Grace Hopper'" 1 \
  "a second day's contact added"
# Due since yesterday, for the call list: Change, then the recall date, as on the first day.
day() { echo $(($(date -u -d "$(date -d "$1" +%F)" +%s) / 86400 + 719163)); }
keys Return
tabs 18
typed "$(date -d yesterday +%m/%d/%Y)"
keys Return
expect CONTACTS.TPS "SELECT RCDATE FROM Contacts WHERE CONTACT = 'Grace Hopper'" "$(day yesterday)" \
  "a second day's contact due since yesterday"

# File > "Print Setup ..." (its first item) on "Print to File (PDF)", the only printer here:
# a kind of output, no file. The run's first menu choice closes the browse the splash
# opened, so Browse > Customer opens it again. "Print Envelope" (no Alt letter: clicked
# where it stands) prints with no preview and asks for its own file, proposing its name.
keys alt+f Return
within 15 titled "Print Setup" || fail "Print Setup did not open"
keys Return
within 15 front "$frame" || fail "Print Setup did not close"
# Alt alone highlights the first menu and F10 opens it: Down and Return then take its
# first item, from the keyboard alone.
for reach in alt F10; do
  keys "$reach"
  keys Down Return
  within 15 titled "Print Setup" || fail "$reach did not reach the menu bar"
  keys Escape
  within 15 front "$frame" || fail "Print Setup did not close"
done
echo "acceptance: Alt alone and F10 reach the menu bar"
keys alt+b Return
within 15 bash -c "xdotool mousemove --window $frame 367 335 click 1 &&
  test \"\$(xdotool getactivewindow getwindowname)\" = 'Print to File'" ||
  fail "Print Envelope did not ask for a file"
test "$(xdotool getactivewindow getwindowname)" = "Print to File"
typed "$work/envelope.pdf"
keys Return
within 15 bash -c "pdftotext '$work/envelope.pdf' - 2>/dev/null | grep -q 'Grace Hopper'" ||
  fail "the envelope is not in the file chosen for it"
echo "acceptance: an envelope printed to a file asks for its own"
keys Escape # the browse's Exit: the rest of the day goes on with no browse open, as before

# File > Options (the File menu's second item); Alt+B unticks Billing; Escape cancels.
options() { keys alt+f Down Return; }
options
keys alt+b Escape
options
keys Escape
expect_ini() {
  within 15 bash -c "test \"\$(grep -i '^$1=' '$work/data/korvan.INI' | tail -n1 | cut -d= -f2 | tr -d '\r')\" = '$2'" ||
    fail "korvan.INI says $1=$(ini "$1"), not $2"
}
expect_ini Billing 1
echo "acceptance: Escape cancels Options"
options
keys alt+b Return
expect_ini Billing 0
echo "acceptance: Alt+B ticks Billing in Options, not the Browse menu"

# Browse > "Call List" (its second item) on Grace Hopper: Alt+R is its "Recall in" 7 days,
# not the Reports menu; Escape is its Close.
keys alt+b Down Return
keys alt+r
expect CONTACTS.TPS "SELECT RCDATE FROM Contacts WHERE CONTACT = 'Grace Hopper'" "$(day '7 days')" \
  "Alt+R recalls in the call list, not the Reports menu"
keys Escape

# Utilities > "Import CSV/vCard ..." (its third item): Alt+F is its File entry, not the
# File menu; a card typed there is imported by Start (Return), and Escape is its Close.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Katherine Johnson\r\nTEL:7575550142\r\nEND:VCARD\r\n' \
  >"$work/lead.vcf"
keys alt+f Right Down Down Return
keys alt+f
typed "$work/lead.vcf"
keys Return
expect CONTACTS.TPS "SELECT count(*) FROM Contacts WHERE CONTACT = 'Katherine Johnson'" 1 \
  "Alt+F in the import is its File entry, not the File menu"
keys Escape

# Utilities > "Export ..." (the menu after File, Edit being hidden; its fourth item):
# Contacts into a .vcf name is written as vCards; the box that tells it, then Escape.
keys alt+f Right Down Down Down Return
keys Return
timeout 15 xdotool search --sync --onlyvisible --name '^Export to$' >/dev/null ||
  fail "Export did not ask for a file"
typed "$work/all-contacts.vcf"
keys Return
within 15 test -s "$work/all-contacts.vcf" || fail "the export wrote nothing"
within 15 bash -c "head -c 11 '$work/all-contacts.vcf' | grep -q 'BEGIN:VCARD'" ||
  fail "all-contacts.vcf holds $(head -c 40 "$work/all-contacts.vcf")"
echo "acceptance: a .vcf name is written as vCards"
keys Return Escape Escape
keys alt+f x
within 20 bash -c "! kill -0 $program_pid" || fail "the program did not end after Exit"
wait "$program_pid" || fail "the program ended with status $?"
echo "acceptance: passed"
