#!/usr/bin/env bash
# Zuna's media client under Wine (the Windows build of the client cases'
# driver, beside the program named by argument 1) and livekit-client in
# headless Chromium, the double's test page, in one room of the media double,
# inside a network namespace with only loopback; then the client's cases
# against the double under Wine. Prints "media: NAME passed" or "FAILED" per
# case, "media: P passed, F failed", and what each side got of the other's
# media ("media: page got ...", "media: zuna got ...").
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
driver=$(dirname "$1")/lk_client_cases.exe
[ -f "$driver" ] || { echo "media: $driver is missing"; exit 1; }
export MEDIA_PAGE=1 MEDIA_TIMEOUT=330
exec bash "$here/../media/client_cases.sh" "$driver" page wrong-ca leave close-right-after-connect permission \
    rejected-add-track media remote-track-gone close-during-media silent never-join
