# Sourced by test.sh: a private PulseAudio server for the tests labelled 'pulse'.
# It has a null sink "spk" (Test_Speaker) and a pipe source "mic" (Test_Microphone, fed through
# $PULSE_TEST_MIC_FIFO at 22050 Hz mono s16le). Tests find it through PULSE_SERVER.

pulse_pid=""

pulse_start() {
    local d
    d=$(mkdir -p "$1" && cd "$1" && pwd)
    rm -rf "$d"/*
    mkdir -p "$d/home" "$d/run"
    chmod 700 "$d/run"
    command -v pulseaudio >/dev/null || return 1
    HOME=$d/home XDG_RUNTIME_DIR=$d/run pulseaudio -n --daemonize=no --use-pid-file=no \
        --exit-idle-time=-1 --realtime=no --high-priority=no --disallow-exit --system=false \
        -F /dev/null \
        --load="module-native-protocol-unix socket=$d/native auth-anonymous=1" \
        --load="module-null-sink sink_name=spk sink_properties=device.description=Test_Speaker" \
        --load="module-pipe-source source_name=mic file=$d/mic.fifo format=s16le rate=22050 channels=1 source_properties=device.description=Test_Microphone" \
        >"$d/pulse.log" 2>&1 &
    pulse_pid=$!
    export PULSE_SERVER="unix:$d/native"
    export PULSE_TEST_MIC_FIFO="$d/mic.fifo"
    for _ in $(seq 1 50); do
        if pactl info >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

pulse_stop() {
    if [ -n "$pulse_pid" ]; then
        kill "$pulse_pid" 2>/dev/null || true
        wait "$pulse_pid" 2>/dev/null || true
        pulse_pid=""
    fi
}
