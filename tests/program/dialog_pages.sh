#!/usr/bin/env bash
# The dialog pages of --auto-dlg against the local chat service: each room
# dialog is pictured at its size in English and Arabic and the run exits 0
# (the user information and the account editor as Sami, a master);
# with ZUNA_TEST_LEAVE_MS the room is left while the favourites manager
# waits for a room list that comes 3 s late: the room window stays enabled
# under the dialog, one leave reaches the service and the run exits 0. Each
# run logs in under a name of its own: the leave of a run that has ended may
# still be on its way when the next one logs in.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
start_with_service || exit 1

requests() { curl -s "$url/__test/log" | jq "[.[] | select(.path==\"$1\")] | length"; }
size() { identify -format '%wx%h' "$1" 2>/dev/null; }

printf 'fav=us1002\nfav=sa1001\nfav=gone9999\n' >data/zuna.cfg
for lang in en ar; do
    for page in settings:557x477 pw:283x196 fav:323x247 saved:287x346 about:291x160 emo:357x319 \
        gotvote:380x292 voteresult:420x336 ban:340x262 mute:340x262 bcast:400x296 upload:360x388 \
        namebg:395x478; do
        name=${page%%:*}
        run_on_display "$exe" --server "$url" --lang "$lang" --room us1002 --user "Guest-$name-$lang" \
            --auto-dlg 400 "$name" "$name-$lang.png" >>wine.log 2>&1
        rc=$?
        [ "$rc" -eq 0 ] || fail "$name ($lang): exit code $rc"
        [ "$(size "$name-$lang.png")" = "${page#*:}" ] || fail "$name ($lang): picture $(size "$name-$lang.png")"
    done
    run_on_display "$exe" --server "$url" --lang "$lang" --room us1002 --user Sami --mode 1 --pass sami123 \
        --auto-dlg 400 userinfo "userinfo-$lang.png" >>wine.log 2>&1
    rc=$?
    [ "$rc" -eq 0 ] && [ -f "userinfo-$lang.png" ] || fail "userinfo ($lang): exit code $rc"
    # The account editor: a new account, and the first account that may be edited.
    for name in account accedit; do
        run_on_display "$exe" --server "$url" --lang "$lang" --room us1002 --user Sami --mode 1 --pass sami123 \
            --auto-dlg 400 "$name" "$name-$lang.png" >>wine.log 2>&1
        rc=$?
        [ "$rc" -eq 0 ] && [ "$(size "$name-$lang.png")" = 420x470 ] ||
            fail "$name ($lang): exit code $rc, picture $(size "$name-$lang.png")"
    done
done

post /__test/reset '{}' >/dev/null
post /__test/script '{"method":"GET","path":"/api/v1/rooms","delayMs":3000,"times":1,"json":{"ok":true,"rooms":[]}}' \
    >/dev/null
export ZUNA_TEST_LEAVE_MS=500 ZUNA_TEST_LEAVE_LOG
ZUNA_TEST_LEAVE_LOG=$(winpath "$work/leave.log")
run_on_display "$exe" --server "$url" --room us1002 --user Guest1 --auto-dlg 200 fav leave.png >>wine.log 2>&1
rc=$?
[ "$rc" -eq 0 ] || fail "leave during the favourites: exit code $rc"
grep -q 'room-enabled-while-dialog=1' leave.log || fail "leave log: $(cat leave.log 2>/dev/null)"
[ "$(requests /api/v1/room/leave)" = 1 ] || fail "leaves: $(requests /api/v1/room/leave)"
echo "dialog pages ok"
