# Sourced by the Windows test scripts: a wine prefix of the script's own, made afresh and removed
# with everything else of the run when the script ends, under a home folder of its own, so that
# nothing of wine's reaches the real home folder (wine links the prefix's Documents and the like to
# the home folder's, and keeps its menu entries there). Wine's menu builder is off, as the desktop's
# menu is no business of a test, and without it the prefix's registry holds only what programs and
# installers write. Sets WINEPREFIX, HOME, WINEDEBUG and WINEDLLOVERRIDES; `wine_run` is the run's
# folder, whose prefix/ is the prefix; defines wine_end_session. The prefix holds Windows' own fonts
# (wine's free versions of Tahoma, MS Sans Serif and the rest, from fonts-wine) in its Fonts folder,
# where this wine finds them: without them every family a window asks for falls back to the first
# font wine knows, and edits draw no text.

# No display: wine's console programs need none, and it must not try to open one. The end-to-end
# tests start an Xvfb of their own for each program with a window.
unset DISPLAY WAYLAND_DISPLAY
export WINEDEBUG=-all
# Mono and Gecko are not installed: this keeps a new prefix from offering to fetch them.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine_run=$(mktemp -d)
export HOME=$wine_run/home XDG_CONFIG_HOME=$wine_run/home/.config
export XDG_DATA_HOME=$wine_run/home/.local/share XDG_CACHE_HOME=$wine_run/home/.cache
export WINEPREFIX=$wine_run/prefix
mkdir -p "$HOME"
wine_prefix_cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$wine_run"
}
trap wine_prefix_cleanup EXIT
# wine's services, started here with their output thrown away, stay for a few seconds after the
# last program: a program started meanwhile joins them, and its output is not held open by them.
wineboot -i >/dev/null 2>&1
# wine_end_session: ends wine's services and waits until they are gone. They have the display of
# the first program that started them (wineboot's: none), so the next program with a window brings
# them up afresh on its own (one that joined wineboot's showed no window, or one off its screen).
wine_end_session() {
  wineserver -k 2>/dev/null || true  # none left to end is as good
  wineserver -w
}
cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/"
