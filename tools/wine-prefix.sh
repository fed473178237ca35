# Sourced by the scripts that run wine in a prefix of their own.
# use_wine_prefix PREFIX copies the shared prefix ($WINEPREFIX, else
# ~/.wine, which tools/setup.sh makes) to PREFIX the first time, whole or
# not at all, and exports it with WINEDEBUG=-all. A prefix of one's own
# means a wine server of one's own: ending it, or waiting for it, never
# touches another program's wine processes, and the server keeps the display
# its first process began with.
use_wine_prefix() {
  local prefix=$1
  if [ ! -f "$prefix/system.reg" ]; then
    rm -rf "$prefix.new"
    cp -a "${WINEPREFIX:-$HOME/.wine}" "$prefix.new" || return 1
    mv "$prefix.new" "$prefix"
  fi
  export WINEPREFIX=$prefix WINEDEBUG=-all
}
