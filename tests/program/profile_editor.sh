#!/usr/bin/env bash
# The own profile against the local chat service: --general-profile-selftest
# passes with its 324x622 picture; Nour's "profile" hook saves the fixture
# (the service stores its social values) and writes "profile-test done=1 r=1";
# the "pw:" hook changes the password so that a login with the new one
# succeeds; the editor's pages are pictured (Nour's profile and password,
# the premium Rania's profile, the master Sami's rights), 322 wide.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
start_with_service || exit 1

size() { identify -format '%wx%h' "$1" 2>/dev/null; }

run_on_display "$exe" --general-profile-selftest general.txt >>wine.log 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "general profile self-test: exit code $rc: $(cat general.txt 2>/dev/null)"
grep -qE $'^SUMMARY passed=[0-9]+ failed=0\r?$' general.txt || fail "general: $(cat general.txt)"
[ "$(size general.txt.general.png)" = 324x622 ] || fail "general picture $(size general.txt.general.png)"

mkdir -p tmp
ZUNA_PROFILE_TEST=profile ZUNA_DLG_PAGE=1 run_on_display "$exe" --server "$url" --room us1002 --user Nour \
    --mode 2 --name-pass nour123 --auto-dlg 1500 profile "" >>wine.log 2>&1
grep -q '^profile-test done=1 r=1$' tmp/profile_test.out || fail "profile hook: $(cat tmp/profile_test.out 2>/dev/null)"
social=$(curl -s "$url/__test/store" | jq -c '[.profiles.nour.social[] | [.enabled, .value]]')
[ "$social" = '[[true,"/prof.test"],[true,"/proftest"],[true,"watch?v=abc123"],[false,"/proftest"],[true,"/@proftest"]]' ] ||
    fail "stored social values: $social"

rm -f tmp/profile_test.out
ZUNA_PROFILE_TEST=pw:nour123:fresh-99 ZUNA_PROFILE_TEST_CODE=NOUR-2468 ZUNA_DLG_PAGE=2 run_on_display "$exe" \
    --server "$url" --room us1002 --user Nour --mode 2 --name-pass nour123 --auto-dlg 1500 profile "" >>wine.log 2>&1
grep -q '^profile-test done=2 r=1$' tmp/profile_test.out || fail "password hook: $(cat tmp/profile_test.out 2>/dev/null)"
login=$(post /api/v1/room/login '{"username":"Nour","roomKey":"us1002","clientId":"c","password":"","password2":"fresh-99","mode":2,"avatar":0}')
[ "$(jq -r .ok <<<"$login")" = true ] || fail "login with the new password: $login"

post /__test/reset '{}' >/dev/null
declare -A secret=([Nour]=nour123 [Rania]=rania123 [Sami]=sami123)
for lang in en ar; do
    for shot in Nour:1 Nour:2 Rania:1 Sami:3; do
        name=${shot%%:*} page=${shot#*:}
        login=(--mode 2 --name-pass "${secret[$name]}")
        [ "$name" = Sami ] && login=(--mode 1 --pass "${secret[$name]}")
        file="profile-$name-$page-$lang.png"
        ZUNA_DLG_PAGE=$page run_on_display "$exe" --server "$url" --lang "$lang" --room us1002 --user "$name" \
            "${login[@]}" --auto-dlg 600 profile "$file" >>wine.log 2>&1
        rc=$?
        [ "$rc" -eq 0 ] || fail "$file: exit code $rc"
        [ "$(size "$file" | cut -dx -f1)" = 322 ] || fail "$file: picture $(size "$file")"
        [ -n "${PROFILE_SHOTS:-}" ] && cp "$file" "$PROFILE_SHOTS/"
    done
done
echo "profile editor ok"
