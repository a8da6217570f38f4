#!/usr/bin/env bash
# The session id is read in the room API and in the REST client, nowhere
# else: the rest of the program asks the room API (ownId, isOwn, hasSession)
# or one of its calls, and no function elsewhere takes the id as an argument
# (a parameter or variable named sessionId). Writes (the login filling a
# session, tests and self-tests staging one) are free. Allowed readers:
#   room/room_api*            the room API
#   core/net*                 the REST client
#   core/session.h            the record itself
#   lobby/login_logic.cpp     the login, where the id comes from its reply
#   lobby/lobby_selftest_win.cpp  the lobby self-test's own fake logins
# Prints each line that reads it elsewhere; exits 1 when one does.
# Usage: session_id_readers.sh [SOURCE_ROOT]
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2

folders=(core lobby room media admin profile forms)
for f in "${folders[@]}"; do
    [ -d "$f" ] || { echo "$f: folder missing (was it renamed?)"; exit 1; }
done
allowed='^(room/room_api[a-z_]*\.(h|cpp)|core/net[a-z_]*\.(h|cpp)|core/session\.h|lobby/login_logic\.cpp|lobby/lobby_selftest_win\.cpp):'

# A member access of sessionId that is not the left side of a plain
# assignment.
hits=$(grep -rnE --include='*.h' --include='*.cpp' '(\.|->)sessionId\b' "${folders[@]}" |
    grep -vE "$allowed" |
    grep -vE '(\.|->)sessionId[[:space:]]*=[^=][^;]*;[[:space:]]*(//.*)?$' )
# An assignment whose right side reads the id again is still a read.
writes_reading=$(grep -rnE --include='*.h' --include='*.cpp' '(\.|->)sessionId[[:space:]]*=[^=].*(\.|->)sessionId\b' "${folders[@]}" |
    grep -vE "$allowed")
# A name of the id that is not a member access, string literals and comments
# left out.
named=$(grep -rnE --include='*.h' --include='*.cpp' '\bsessionId\b' "${folders[@]}" |
    grep -vE "$allowed" |
    awk '{ code = $0; gsub(/"([^"\\]|\\.)*"/, "", code); sub(/\/\/.*$/, "", code)
           if (code ~ /(^|[^.>[:alnum:]_])sessionId([^[:alnum:]_]|$)/) print }')
hits=$(printf '%s\n%s\n%s\n' "$hits" "$writes_reading" "$named" | sed '/^$/d' | sort -u)
if [ -n "$hits" ]; then
    while IFS= read -r line; do echo "$line    <- only the room API and the REST client read the session id"; done <<<"$hits"
    exit 1
fi
echo "the session id is read only by the room API and the REST client"
