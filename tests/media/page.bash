# The media double's test page in headless Chromium (sourced): a second
# participant by livekit-client with a fake microphone and camera, loopback
# candidates allowed, never running longer than PAGE_TIMEOUT seconds.
#   start_page BASE_URL DIR [IDENTITY [WAV [QUERY]]]
# BASE_URL is the local service's http:// address; DIR takes the profile and
# DIR/chromium.log; WAV, when given, is the microphone (a 16-bit PCM WAV
# file, looped); QUERY, when given, is more of the page's query (room=...,
# publish=...). With PAGE_REAL_DEVICES set, the browser's real microphone
# and speaker (PulseAudio's defaults, PULSE_SERVER) take the place of the fake
# devices and WAV is not used. With PAGE_PLACE set, the browser runs in that
# namespace of tests/media/world.bash. Sets page_pid (the caller kills it at exit);
# the page posts its reports to the double ("page-reports").
start_page() {
    local base=$1 dir=$2 identity=${3:-page} wav=${4:-} query=${5:+&$5} audio=(--use-fake-device-for-media-stream)
    [ -n "$wav" ] && audio+=("--use-file-for-fake-audio-capture=$wav")
    [ -n "${PAGE_REAL_DEVICES:-}" ] && audio=()
    local place=()
    [ -n "${PAGE_PLACE:-}" ] && place=(world_exec "$PAGE_PLACE")
    "${place[@]}" timeout -k 5 "${PAGE_TIMEOUT:-300}" chromium --headless --no-sandbox --disable-gpu --no-first-run \
        --user-data-dir="$dir/chromium" --use-fake-ui-for-media-stream --unsafely-treat-insecure-origin-as-secure="$base" \
        "${audio[@]}" --allow-loopback-in-peer-connection --autoplay-policy=no-user-gesture-required \
        --disable-features=WebRtcHideLocalIpsWithMdns --enable-logging=stderr --v=0 \
        "$base/__test/media/page?identity=$identity$query" >"$dir/chromium.log" 2>&1 &
    page_pid=$!
}

# wait_page BASE_URL IDENTITY SECONDS: true once the page of IDENTITY reports
# that it has published its tracks; false when it failed or the time is up.
wait_page() {
    local state _
    for _ in $(seq 1 $(($3 * 4))); do
        state=$(curl -s "$1/__test/media/page-reports" | jq -r --arg who "$2" '.reports[$who].state // empty')
        case $state in
        published) return 0 ;;
        failed) return 1 ;;
        esac
        sleep 0.25
    done
    return 1
}
