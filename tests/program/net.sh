#!/usr/bin/env bash
# The REST client against the local chat service: starts the service over
# plain HTTP and over TLS, then runs each NetService test of the Windows test
# program in a process of its own (transport choice and trusted roots are
# process-wide). Argument 1: zuna.exe; the test program lies beside it.
set -uo pipefail
source "$(dirname "$0")/common.bash"
tests="$(dirname "$1")/zuna_win_tests.exe"
[ -f "$tests" ] || { echo "net: $tests is missing"; exit 1; }

start_service http 1 || exit 1
start_service https 3 --https || exit 1
http_url=$(sed -n 1p "$work/http.out")
https_url=$(sed -n 1p "$work/https.out")
ca=$(sed -n 's/^ca=//p' "$work/https.out")
wrongca=$(sed -n 's/^wrongca=//p' "$work/https.out")
free_port=$(node -e "const s=require('net').createServer().listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})")

export ZUNA_TEST_HTTP_URL=$http_url
export ZUNA_TEST_HTTPS_URL=$https_url
export ZUNA_TEST_CA_FILE=$(winpath "$ca")
export ZUNA_TEST_WRONG_CA=$(winpath "$wrongca")
export ZUNA_TEST_CLOSED_URL=http://127.0.0.1:$free_port
echo "net: service at $http_url and $https_url"

names=$(run_on_display "$tests" --gtest_list_tests --gtest_filter='NetService.*' | tr -d '\r' | sed -n 's/^  \([A-Za-z0-9_]*\).*/\1/p')
[ -n "$names" ] || { echo "net: no NetService tests found"; exit 1; }
passed=0
failed=0
for name in $names; do
    if run_on_display "$tests" --gtest_filter="NetService.$name" >"$work/$name.log" 2>&1 &&
        grep -q '^\[  PASSED  \] 1 test' "$work/$name.log"; then
        passed=$((passed + 1))
        echo "net: $name passed"
    else
        failed=$((failed + 1))
        echo "net: $name FAILED"
        tr -d '\r' <"$work/$name.log" | grep -v '^\[ *\(RUN\|OK\) *\]' | tail -n 40
    fi
done
echo "net: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
