#!/usr/bin/env bash
# The include arrows between the program's folders run one way: the lobby
# opens the room, the room uses the media, and core/ is below them all.
#   room/              includes nothing from lobby/
#   media/             includes nothing from lobby/ or room/
#   admin/, profile/   include nothing from lobby/
#   core/              includes nothing from lobby/, room/, admin/ or profile/,
#                      except the entry and start-up files that wire the
#                      windows of those layers: main_win.cpp,
#                      direct_entry_win.cpp, selftests_win.cpp, program_win.*
#   room/room_window.h is included outside room/ only by the files that need
#                      the whole window (listed below); the others reach the
#                      room through room/room_host.h and RoomSession
# Prints each line that breaks a rule with the rule; exits 1 when one does.
# Usage: include_rules.sh [SOURCE_ROOT]
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2

status=0

# check FOLDER BANNED [ALLOWED_FILE_REGEX]: the lines of FOLDER's sources that
# include a header of a folder matched by BANNED (an alternation of names).
check() {
    local folder=$1 banned=$2 allowed=${3:-}
    if [ -z "$(find "$folder" -name '*.h' -print -quit 2>/dev/null)" ]; then
        echo "$folder: no headers found (was the folder renamed?)"
        status=1
        return
    fi
    local hits
    hits=$(grep -rnE --include='*.h' --include='*.cpp' \
        "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($banned)/" "$folder")
    if [ -n "$allowed" ]; then hits=$(grep -vE "^($allowed):" <<<"$hits"); fi
    if [ -n "$hits" ]; then
        local names
        names=$(sed 's#|#/, #g' <<<"$banned")/
        while IFS= read -r line; do echo "$line    <- $folder/ includes nothing from $names"; done <<<"$hits"
        status=1
    fi
}

check room 'lobby'
check media 'lobby|room'
check admin 'lobby'
check profile 'lobby'
check core 'lobby|room|admin|profile' 'core/(main_win\.cpp|direct_entry_win\.cpp|selftests_win\.cpp|program_win\.(h|cpp))'

# The program's files outside room/ that may include room/room_window.h: the
# direct entry opens the room and drives it, the theme paints the window's own
# controls, and two self-tests build a whole room window. Tests may include it.
window_users=(core/direct_entry_win.cpp admin/room_theme_win.cpp admin/manage_design_checks_win.cpp
    profile/general_profile_selftest_win.cpp)
window_include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"room/room_window\.h"'
while IFS= read -r line; do
    file=${line%%:*}
    [[ " ${window_users[*]} " == *" $file "* ]] && continue
    echo "$line    <- outside room/ only the files listed in include_rules.sh include room/room_window.h"
    status=1
done < <(grep -rnE --include='*.h' --include='*.cpp' "$window_include" core forms lobby media admin profile)
# A listed file that no longer includes the window leaves the list.
for file in "${window_users[@]}"; do
    if ! grep -qE "$window_include" "$file" 2>/dev/null; then
        echo "$file: listed as including room/room_window.h but does not; take it off the list"
        status=1
    fi
done

[ "$status" -eq 0 ] && echo "include rules hold"
exit "$status"
