#!/usr/bin/env bash
# The user-profile window's native view against the local chat service (this
# build has no page engine): "photos" as Nour shows her own album, "userprofile"
# the profile of Hassan (ZUNA_DLG_USER) and "photo" his first photo large,
# each pictured at 529 x three quarters of the screen in English and Arabic
# (kept in PROFILE_PAGES_OUT when set); the run exits 0 and the service
# counted the views. Then the two page self-tests under Wine: their resource
# checks pass, the browser check fails, a summary follows and they exit 1;
# without a result file they exit 2.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
start_with_service || exit 1

size() { identify -format '%wx%h' "$1" 2>/dev/null; }
# picture FROM TO: a 480 x 360 JPEG of a gradient, in Base64.
picture() { convert -size 480x360 "gradient:$1-$2" -quality 85 jpg:- | base64 -w0; }
album() {
    local first=1 colours
    printf '['
    for colours in '#7ec8f0 #5b8c5a:Hills at noon' '#ff9a6b #8a5a7a:Sunset' '#1d2b53 #5d4d8f:Night' \
        '#9fe0c9 #24705c:Lake' '#f7c6d9 #8e4f77:Blossom'; do
        local pair=${colours%%:*}
        [ "$first" = 1 ] || printf ','
        first=0
        printf '{"caption":"%s","base64":"%s"}' "${colours#*:}" "$(picture ${pair% *} ${pair#* })"
    done
    printf ']'
}
profile='{"realName":"Hassan Adel","gender":"Male","birthdate":"1994-05-02","birthPlace":"Jordan","livesIn":"Amman",'
profile+='"relationship":"Single","work":"Photographer","mood":"Out taking pictures","aboutMe":"Sunsets and hills._CfAsk me about lenses.",'
profile+='"social":[{"enabled":true,"value":"hassan.adel"},{"enabled":true,"value":"hassan"},{"enabled":false,"value":""},'
profile+='{"enabled":true,"value":"hassan_adel"},{"enabled":false,"value":""}],"stats":{"presence":"64%","talk":12,"bans":0,"presenceLevel":3}}'
control seed "{\"people\":{\"Hassan\":{\"views\":41,\"profile\":$profile,\"album\":$(album)},\"Nour\":{\"album\":$(album)}}}"

for lang in en ar; do
    for page in photos userprofile photo; do
        if [ "$page" = photos ]; then
            args=(--user Nour --mode 2 --name-pass nour123)
        else
            args=(--user "Guest-$page-$lang")
        fi
        ZUNA_DLG_USER=Hassan run_on_display "$exe" --server "$url" --lang "$lang" --room us1002 "${args[@]}" \
            --auto-dlg 400 "$page" "$page-$lang.png" >>wine.log 2>&1
        rc=$?
        [ "$rc" -eq 0 ] || fail "$page ($lang): exit code $rc"
        [ -f "$page-$lang.png" ] || fail "$page ($lang): no picture"
        case "$(size "$page-$lang.png")" in 529x*) ;; *) fail "$page ($lang): picture $(size "$page-$lang.png")" ;; esac
        [ -n "${PROFILE_PAGES_OUT:-}" ] && cp "$page-$lang.png" "$PROFILE_PAGES_OUT/"
    done
done
views=$(curl -s "$url/__test/store" | jq '.people.Hassan.views')
[ "$views" = 45 ] || fail "Hassan's views: $views (41 and four looks)"

for test in android-profile photo-page; do
    run_on_display "$exe" "--$test-selftest" "$test.txt" >>wine.log 2>&1
    rc=$?
    [ "$rc" -eq 1 ] || fail "--$test-selftest: exit code $rc"
    tr -d '\r' <"$test.txt" >"$test.lines"
    case $test in
    android-profile) expect=('PASS Android profile resource and embedded Tajawal fonts are packed'
        'FAIL Android profile browser initializes' 'SUMMARY passed=1 failed=1') ;;
    photo-page) expect=('PASS Recovered photo and profile resources are packed'
        'PASS Photo resource has only source stylesheet dependency and no backend or original endpoint'
        'FAIL Local photo engine/navigation ready' 'SUMMARY passed=2 failed=1') ;;
    esac
    [ "$(cat "$test.lines")" = "$(printf '%s\n' "${expect[@]}")" ] || fail "--$test-selftest wrote: $(cat "$test.lines")"
done
for test in android-profile photo-page; do
    run_on_display "$exe" "--$test-selftest" "no-such-folder/$test.txt" >>wine.log 2>&1
    rc=$?
    [ "$rc" -eq 2 ] || fail "--$test-selftest without a result file: exit code $rc"
done
echo "profile pages ok"
