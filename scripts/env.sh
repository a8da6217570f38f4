# Shared settings of the project's scripts; sourced, never run.
ZUNA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZUNA_CACHE=${ZUNA_CACHE:-$HOME/.cache/zuna}
ZUNA_DEPS=$ZUNA_CACHE/deps
ZUNA_BUILD=${ZUNA_BUILD:-$ZUNA_ROOT/build}
ZUNA_WINE=/usr/lib/wine/wine64
ZUNA_WINESERVER=/usr/lib/wine/wineserver
export ZUNA_WINE ZUNA_WINESERVER
export WINEPREFIX=${ZUNA_WINEPREFIX:-$ZUNA_CACHE/wine64}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
