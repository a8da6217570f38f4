#!/usr/bin/env bash
# The login window against the local chat service: login cases that are
# accepted, wait for a join request, fail, or are refused before they start
# (a server that is not on this machine, a bad case file); pictures of the
# three modes and the avatar list in English and Arabic; the join-request
# wait and its cancel through the Windows test program; the login-flow
# self-test. Argument 1: zuna.exe, with the Windows test program beside it.
set -uo pipefail
exe=$1
source "$(dirname "$0")/common.bash"
start_with_service || exit 1


# login_case NAME JSON-MEMBERS [ARGS...]: writes NAME.json with the members
# and its result file NAME.out, then runs the case against the service.
login_case() {
    local name=$1 members=$2
    shift 2
    printf '{%s,"resultFile":"%s"}' "$members" "$(winpath "$work/$name.out" | sed 's/\\/\\\\/g')" >"$name.json"
    run --server "$url" --login-case "$(winpath "$work/$name.json")" "$@"
}
field() { node -e "const r=JSON.parse(require('fs').readFileSync('$1','utf8'));console.log(r['$2'])"; }

control reset '{}'
login_case accepted '"roomKey":"us1002","mode":0,"username":"  CaseGuest\t"' --lang en
[ "$rc" -eq 0 ] || fail "accepted case: exit code $rc"
[ "$(field accepted.out accepted)" = 1 ] || fail "accepted case: $(cat accepted.out)"
[ -n "$(field accepted.out sessionId)" ] && [ "$(field accepted.out role)" = guest ] ||
    fail "accepted case: $(cat accepted.out)"
curl -s "$url/__test/log" | grep -q '\\"username\\":\\"CaseGuest\\"' || fail "accepted case: the name was not trimmed"

control reset '{}'
control gate '{"roomKey":"us1002","pending":2}'
login_case gated '"roomKey":"us1002","mode":0,"username":"GateGuest"' --lang en
[ "$rc" -eq 0 ] || fail "join request: exit code $rc"
[ "$(field gated.out accepted)" = 1 ] || fail "join request: $(cat gated.out)"
curl -s "$url/__test/log" >gated.log
node -e '
const log = JSON.parse(require("fs").readFileSync("gated.log", "utf8"))
    .filter((e) => e.path === "/api/v1/room/login").map((e) => ({ at: e.at, body: JSON.parse(e.body) }));
const fail = (m) => { console.log("join request: " + m); process.exit(1); };
if (log.length !== 3) fail(`${log.length} login requests`);
if ("gateRequestId" in log[0].body) fail("the first login carries an id");
const id = log[1].body.gateRequestId;
if (!id || log[2].body.gateRequestId !== id) fail("the resubmissions do not carry the same id");
if (Object.keys(log[1].body).pop() !== "gateRequestId") fail("the id is not the last member");
for (const i of [1, 2]) {
    const gap = log[i].at - log[i - 1].at;
    if (gap < 700 || gap > 2500) fail(`resubmission ${i} after ${gap} ms`);
}
' || exit 1

control reset '{}'
login_case refused '"roomKey":"gb1009","mode":0,"username":"LockedOut"' --lang en
[ "$rc" -eq 4 ] || fail "error case: exit code $rc"
[ "$(field refused.out accepted)" = 0 ] && [ "$(field refused.out error)" = room-locked ] ||
    fail "error case: $(cat refused.out)"

printf '{"roomKey":"us1002","username":"Nobody"}' >remote.json
run --server "https://127.0.0.1:1" --login-case "$(winpath "$work/remote.json")"
[ "$rc" -eq 7 ] || fail "https on the loopback address: exit code $rc"
run --server "http://zuna.invalid:8080" --login-case "$(winpath "$work/remote.json")"
[ "$rc" -eq 7 ] || fail "a server elsewhere: exit code $rc"
# A user part before the service's own address: the REST client would reach
# the service, but such a server is not taken for a local one.
control reset '{}'
run --server "http://127.0.0.1:1@${url#http://}/" --login-case "$(winpath "$work/remote.json")"
[ "$rc" -eq 7 ] || fail "a server with a user part: exit code $rc"
[ "$(curl -s "$url/__test/log")" = "[]" ] || fail "a server with a user part: a request reached the service"
printf '{"roomKey":' >broken.json
run --server "$url" --login-case "$(winpath "$work/broken.json")"
[ "$rc" -eq 6 ] || fail "broken case file: exit code $rc"
run --server "$url" --login-case "$(winpath "$work/missing.json")"
[ "$rc" -eq 6 ] || fail "missing case file: exit code $rc"

# Pictures: the window ends after saving one, without a login (4).
for lang in en ar; do
    for mode in 0 1 2; do
        run --server "$url" --lang "$lang" --login us1002 --login-mode "$mode" \
            --login-snap "$(winpath "$work/login-$lang-$mode.png")"
        [ "$rc" -eq 4 ] || fail "login-$lang-$mode.png: exit code $rc"
        [ -s "login-$lang-$mode.png" ] || fail "login-$lang-$mode.png: no picture"
    done
    run --server "$url" --lang "$lang" --login us1002 --login-picker --login-snap "$(winpath "$work/login-$lang-picker.png")"
    [ -s "login-$lang-picker.png" ] || fail "login-$lang-picker.png: no picture"
done
for pair in 0:240 1:248 2:277 picker:368; do
    [ "$(identify -format '%wx%h' "login-en-${pair%%:*}.png")" = "358x${pair##*:}" ] ||
        fail "login-en-${pair%%:*}.png is $(identify -format '%wx%h' "login-en-${pair%%:*}.png")"
done
[ -n "${ZUNA_LOGIN_PICTURES:-}" ] && cp login-*.png "$ZUNA_LOGIN_PICTURES/"

tests="$(dirname "$exe")/zuna_win_tests.exe"
ZUNA_TEST_HTTP_URL=$url "$root/scripts/wine-exec" "$tests" --gtest_filter='LoginService.*' >service-tests.log 2>&1 ||
    { tr -d '\r' <service-tests.log | grep -v '^fixme' | tail -n 40; fail "the login service tests failed"; }
grep -q '^\[  PASSED  \] 2 tests' <(tr -d '\r' <service-tests.log) ||
    { tr -d '\r' <service-tests.log | tail -n 20; fail "the login service tests did not all run"; }

run --login-flow-selftest flow.txt
[ "$rc" -eq 0 ] || { echo "login flow exit code $rc"; cat flow.txt; exit 1; }
grep -q '^SUMMARY passed=[0-9]* failed=0' flow.txt || { cat flow.txt; exit 1; }
ZUNA_DATA_DIR= run --login-flow-selftest refused.txt
[ "$rc" -eq 2 ] || fail "login flow without a data folder: exit code $rc"
echo "login ok"
