#!/usr/bin/env bash
# Takes the README's pictures from the real program under Xvfb: the port
# prompt and the error box, at 96 DPI and at 144 DPI (150 %), into
# build/screenshots/, and with --update-docs into docs/ as well, where the
# README shows them. The same pixels give the same bytes: no time or other
# metadata is written, and the compression is fixed. Installs nothing: a
# missing tool stops it, naming its package.
#
#   bash scripts/screenshots.sh                 pictures in build/screenshots/
#   bash scripts/screenshots.sh --update-docs   and copied over docs/
set -euo pipefail
cd "$(dirname "$0")/.."
case ${1-} in
  '') update_docs= ;;
  --update-docs) update_docs=1 ;;
  *) echo "usage: bash scripts/screenshots.sh [--update-docs]" >&2; exit 2 ;;
esac
source scripts/build-tree.sh
source scripts/require.sh
source scripts/standin.sh
source scripts/wine-arch.sh
source scripts/wine-prefix.sh
require cmake ninja i686-w64-mingw32-g++-posix x86_64-w64-mingw32-g++-posix wineserver xvfb-run import

choose_windows_arch
build_tree "windows-$WINDOWS_ARCH" ServiceLauncher standin_service standin_ctl
build=$WINDOWS_BUILD
use_wine_work screenshots
shots=$WORK
pictures=build/screenshots
mkdir -p "$pictures"
# The close button's glyph comes from Marlett, and the dialogs' text from
# Tahoma. Debian's fonts-wine puts them in /usr/share/wine/fonts, where this
# Wine does not look for them (measured: it loads only the prefix's Fonts
# folder and fontconfig's), so the prefix gets copies for as long as the
# pictures take, and its DPI is set back.
fonts=$WINEPREFIX/drive_c/windows/Fonts
added_fonts=()
for font in /usr/share/wine/fonts/*.ttf; do
  [ -e "$fonts/${font##*/}" ] || { cp "$font" "$fonts/" && added_fonts+=("$fonts/${font##*/}"); }
done
trap 'set_dpi 96; remove_standin; wineserver -k; rm -f "${added_fonts[@]}"' EXIT

set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -w
}

# Run under xvfb-run with the picture's file in $1 and the program and its
# arguments after it: starts the program on a virtual Wine desktop (which
# draws the window frames that a bare X server would not), waits until a
# dialog is up (the screen shows more than the empty desktop's few colours)
# and has held still for half a second, photographs the screen and ends the
# prefix's processes. Gives up after 60 s. Its variables are those of the
# bash -c that runs it.
# shellcheck disable=SC2016
photograph='
  picture=$1
  shift
  "$WINELOADER" explorer /desktop=shots,900x600 "$@" &
  previous=
  for _ in $(seq 120); do
    sleep 0.5
    import -window root "$picture"
    frame=$(md5sum <"$picture")
    if [ "$(convert "$picture" -format %k info:)" -gt 4 ] && [ "$frame" = "$previous" ]; then
      wineserver -k
      exit 0
    fi
    previous=$frame
  done
  wineserver -k
  echo "No dialog appeared within 60 s." >&2
  exit 1'

# Photographs the launcher run with the arguments after $1 into
# build/screenshots/$1.png (and docs/$1.png with --update-docs), cropped to
# its window. Without -strip and the excluded chunks, every run would write
# its own time into the file, and the same pixels would differ in bytes.
shoot() {
  local name=$1
  shift
  xvfb-run -a -s "-screen 0 900x600x24" "${fixed_layout[@]}" bash -c "$photograph" photograph "$shots/$name.raw.png" \
    "$build/ServiceLauncher.exe" "$@"
  convert "$shots/$name.raw.png" -fuzz 3% -trim +repage -bordercolor white -border 0 -strip \
    -define png:exclude-chunks=date,time -define png:compression-level=9 -define png:compression-filter=5 \
    -define png:compression-strategy=1 "$pictures/$name.png"
  if [ -n "$update_docs" ]; then
    cp "$pictures/$name.png" "docs/$name.png"
    echo "docs/$name.png"
  else
    echo "$pictures/$name.png"
  fi
}

# The edit box's caret blinks, so two pictures of the same prompt would differ
# in it; a blink rate of -1 keeps it still.
wine reg add 'HKCU\Control Panel\Desktop' /v CursorBlinkRate /t REG_SZ /d -1 /f >/dev/null 2>&1

for dpi in 96 144; do
  suffix=$([ "$dpi" = 96 ] && echo "" || echo "-150")
  set_dpi "$dpi"

  # A service that dies right after it starts makes -r ask for a port.
  install_standin "$shots/service.log" --exit-after 50
  shoot "port-prompt$suffix" -r

  # No service at all: 21 polls, then the error box.
  standin_ctl remove "$standin_service" >/dev/null
  shoot "error-box$suffix" -r
done
[ -n "$update_docs" ] ||
  echo "The README shows the pictures in docs/; bash scripts/screenshots.sh --update-docs replaces them with these."
