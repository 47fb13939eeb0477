# shellcheck shell=bash source-path=SCRIPTDIR
# The Wine prefix a script's Windows programs run in, outside ctest: a folder
# of the script's own with its prefix, made as ctest's fixture makes a tree's,
# the Wine environment every Wine program of ours starts with, and the
# prefix's one Wine session; for the architecture chosen with
# scripts/wine-arch.sh, which sets the loader.

[ -z "${_wine_prefix_sh-}" ] || return 0
_wine_prefix_sh=1
source "$(dirname "${BASH_SOURCE[0]}")/heartbeat.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wine-arch.sh"

# Wine's programs start as ctest starts them: after the layout command in
# fixed_layout and with the variables exported, both set by use_wine_work
# from cmake/WineEnvironment.cmake.
fixed_layout=()
wine() { "${fixed_layout[@]}" "$WINELOADER" "$@"; }
winepath() { "${fixed_layout[@]}" "$WINELOADER" winepath "$@"; }

# use_wine_work NAME: a folder of the script's own for the chosen
# architecture, build/NAME-<arch>, which WORK names, holding its logs and its
# Wine prefix, so that it never meets a test run's service; the prefix made
# where it is not current, and selected with the Wine environment.
use_wine_work() {
  local printed variables
  WORK=$PWD/build/$1-$WINDOWS_ARCH
  mkdir -p "$WORK"
  printed=$(cmake -P cmake/WineEnvironment.cmake) || { echo "Reading the Wine environment failed." >&2; return 1; }
  # The layout command on the first line, then a NAME=VALUE line each.
  read -ra fixed_layout <<<"${printed%%$'\n'*}"
  mapfile -t variables <<<"${printed#*$'\n'}"
  WINEPREFIX=$(cmake -DFOLDER="$WORK" -P cmake/WinePrefixLayout.cmake) || return 1
  export WINEPREFIX "${variables[@]}"
  heartbeat cmake -DWINE_LOADER="$WINELOADER" -DWINEPREFIX="$WINEPREFIX" -P cmake/WinePrefix.cmake ||
    { echo "Making the Wine prefix $WINEPREFIX failed." >&2; return 1; }
}

# The prefix's one Wine session, held between the script's commands, as
# ctest's fixture holds a tree's; ending it fails where it had ended already.
start_wine_session() {
  cmake -DWINE_LOADER="$WINELOADER" -DWINEPREFIX="$WINEPREFIX" -DWINE_SESSION=start -P cmake/WineSession.cmake
}
end_wine_session() {
  cmake -DWINEPREFIX="$WINEPREFIX" -DWINE_SESSION=end -P cmake/WineSession.cmake
}
