#!/usr/bin/env bash
# Installs Vardex with its Windows installer into a wine prefix, silently (/S), runs the installed
# program, installs again over the running program, and uninstalls it silently, checking the
# files, the Start-menu entry, the Add/Remove Programs entry and where the rules are kept. A copy
# of vardex.exe run from another folder must survive all of it.
#
#     check-windows-installer.sh SETUP_EXE VARDEX_EXE
#
# The prefix is $WINEPREFIX, else the wine-prefix folder beside SETUP_EXE (as
# scripts/test-windows.sh sets it up); never the user's own.
set -euo pipefail
setup=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
built=$2
export WINEPREFIX=${WINEPREFIX:-$(dirname "$setup")/wine-prefix}
export WINEDEBUG=-all
# The Start-menu entry would otherwise also become a menu entry of the Linux desktop.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=};winemenubuilder.exe=d"

work=$(mktemp -d)
installed_pid=
portable_pid=
cleanup() {
    for pid in $installed_pid $portable_pid; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Every wine call keeps its streams off the caller's: processes that wine starts (its services,
# the desktop) may inherit them and outlive the call. The output is in $work/out.
win() {
    wine "$@" </dev/null >"$work/out" 2>&1
}

started=$(date +%s%N)
step_started=$started
step() {
    local now
    now=$(date +%s%N)
    printf '%-44s %5d ms\n' "$1" $(((now - step_started) / 1000000))
    step_started=$now
}

# Waits up to 20 s for a command to succeed.
wait_for() {
    for _ in $(seq 200); do
        if "$@"; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}
not_running() {
    ! kill -0 "$1" 2>/dev/null
}

key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vardex'
program_dir="$WINEPREFIX/drive_c/Program Files/Vardex"
program_win='C:\Program Files\Vardex'
link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vardex.lnk"
version=$(basename "$setup" | sed -n 's/^vardex-\(.*\)-setup\.exe$/\1/p')
[ -n "$version" ] || fail "no version in the installer's name $(basename "$setup")"

win cmd /c 'echo %APPDATA%' || fail "cannot ask wine for %APPDATA%"
appdata_win=$(tr -d '\r\n' <"$work/out")
win winepath -u "$appdata_win" || fail "cannot map $appdata_win"
settings="$(tr -d '\r\n' <"$work/out")/Vardex"
[ "$settings" != /Vardex ] || fail "no %APPDATA% folder"

# A run that failed half-way leaves its installation behind.
rm -rf "$program_dir" "$settings"
rm -f "$link"
win reg delete "$key" /f || true
step "prefix ready"

# Prints the values of the uninstall entry, one "name value" a line; fails without the entry.
uninstall_entry() {
    win reg query "$key" || return 1
    tr -d '\r' <"$work/out" | sed -n 's/^ \{4\}\([A-Za-z]*\) \{4\}REG_[A-Z_]* \{4\}\(.*\)$/\1 \2/p'
}

win "$setup" /S || fail "the installer failed: $(cat "$work/out")"
step "silent install"
cmp -s "$built" "$program_dir/vardex.exe" || fail "Program Files\\Vardex\\vardex.exe is not the build's"
[ -f "$program_dir/uninstall.exe" ] || fail "no uninstaller"
[ -f "$link" ] || fail "no Start-menu entry"
entry=$(uninstall_entry) || fail "no uninstall entry"
expected=(
    "DisplayName Vardex"
    "DisplayVersion $version"
    "InstallLocation $program_win"
    "UninstallString \"$program_win\\uninstall.exe\""
    "QuietUninstallString \"$program_win\\uninstall.exe\" /S"
)
for line in "${expected[@]}"; do
    grep -q -x -F -- "$line" <<<"$entry" || fail "uninstall entry lacks '$line': $entry"
done
size=$(sed -n 's/^EstimatedSize 0x\([0-9a-f]*\)$/\1/p' <<<"$entry")
# In KB: at least the program itself.
if [ -z "$size" ] || [ $((16#$size * 1024)) -lt "$(stat -c %s "$built")" ]; then
    fail "EstimatedSize is not the installation's size: $entry"
fi
! grep -q '^Publisher ' <<<"$entry" || fail "a Publisher nobody named: $entry"
step "files and entries checked"

# A copy run from a folder of its own, with the same file name.
mkdir "$work/portable"
cp "$built" "$work/portable/vardex.exe"
wine "$work/portable/vardex.exe" -autorun </dev/null >"$work/portable.out" 2>&1 &
portable_pid=$!
wait_for test -s "$work/portable/vardex.config" || fail "the copy kept no rules beside itself"

# The installed program, started hidden as at logon: a first start writes its example rules,
# which also tells that it runs.
start_installed() {
    rm -f "$settings/vardex.config"
    wine "$program_win\\vardex.exe" -autorun </dev/null >"$work/installed.out" 2>&1 &
    installed_pid=$!
    wait_for test -s "$settings/vardex.config" ||
        fail "the installed program kept no rules in %APPDATA%\\Vardex: $(cat "$work/installed.out")"
    [ ! -e "$program_dir/vardex.config" ] || fail "the installed program wrote beside itself"
}
# Whether the program of that PID has ended, within 20 s.
ended() {
    wait_for not_running "$1"
}
start_installed
step "installed program keeps rules in APPDATA"

# Installing again replaces the running program: it is ended first.
win "$setup" /S || fail "installing over the running program failed: $(cat "$work/out")"
ended "$installed_pid" || fail "installing again left the old program running"
installed_pid=
cmp -s "$built" "$program_dir/vardex.exe" || fail "the program was not replaced"
kill -0 "$portable_pid" 2>/dev/null || fail "installing ended a copy in another folder"
step "install over the running program"

start_installed
rules=$(cat "$settings/vardex.config")
# The uninstaller copies itself elsewhere and returns at once; its last step removes the folder.
win "$program_win\\uninstall.exe" /S || fail "the uninstaller failed: $(cat "$work/out")"
wait_for test ! -e "$program_dir" || fail "Program Files\\Vardex is still there: $(ls -A "$program_dir")"
ended "$installed_pid" || fail "uninstalling left the program running"
installed_pid=
[ ! -e "$link" ] || fail "the Start-menu entry is still there"
! uninstall_entry >/dev/null || fail "the uninstall entry is still there"
[ "$(cat "$settings/vardex.config" 2>/dev/null)" = "$rules" ] ||
    fail "uninstalling changed the rules in %APPDATA%\\Vardex"
kill -0 "$portable_pid" 2>/dev/null || fail "uninstalling ended a copy in another folder"
step "silent uninstall"

kill "$portable_pid"
ended "$portable_pid" || fail "the copy in another folder does not end"
portable_pid=
rm -rf "$settings"
now=$(date +%s%N)
printf '%-44s %5d ms\n' "installer check in all" $(((now - started) / 1000000))
