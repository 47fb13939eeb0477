#!/usr/bin/env bash
# Takes the README's pictures from the real program under Xvfb: the port
# prompt and the error box, at 96 DPI and at 144 DPI (150 %), into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

source scripts/windows-build.sh
source scripts/wine.sh
choose_windows_arch
echo "Photographing the $WINDOWS_ARCH exe."
build_windows ServiceLauncher standin_service standin_ctl
build=$WINDOWS_BUILD
shots=$PWD/build/screenshots-$WINDOWS_ARCH
mkdir -p "$shots" docs
use_wine_prefix "$shots/wineprefix"
# The close button's glyph comes from Marlett, and the dialogs' text from
# Tahoma. Debian's fonts-wine puts them in /usr/share/wine/fonts, where this
# Wine does not look for them (measured: it loads only the prefix's Fonts
# folder and fontconfig's), so the prefix gets copies.
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"

service=GlyphtagApplyIconService
ctl=$build/tests/standin/standin_ctl.exe
winlog=$(winepath -w "$shots/service.log")

set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -w
}

# Runs the launcher on a virtual Wine desktop (which draws the window frames
# that a bare X server would not), photographs the screen after $2 seconds,
# and crops the picture to the window.
shoot() {
  local name=$1 after=$2
  shift 2
  xvfb-run -a -s "-screen 0 900x600x24" bash -c '
    "$WINELOADER" explorer /desktop=shots,900x600 "$0" "$@" &
    sleep "'"$after"'"
    import -window root "'"$shots/$name"'.raw.png"
    wineserver -k' "$build/ServiceLauncher.exe" "$@"
  convert "$shots/$name.raw.png" -fuzz 3% -trim +repage -bordercolor white -border 0 "docs/$name.png"
  echo "docs/$name.png"
}

for dpi in 96 144; do
  suffix=$([ "$dpi" = 96 ] && echo "" || echo "-150")
  set_dpi "$dpi"

  # A service that dies right after it starts makes -r ask for a port.
  wine "$ctl" remove "$service" >/dev/null 2>&1 || true
  wine "$ctl" install "$service" --log "$winlog" --exit-after 50 >/dev/null
  shoot "port-prompt$suffix" 6 -r

  # No service at all: 21 polls, then the error box.
  wine "$ctl" remove "$service" >/dev/null
  shoot "error-box$suffix" 11 -r
done
set_dpi 96
