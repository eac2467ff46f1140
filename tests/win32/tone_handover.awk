# Finds the two tones of a recorded hand-over in sox's text form (`sox ... -t dat -`): a low
# tone (below `pitch` Hz) followed by a high one. Prints
#   first_ms=LENGTH gap_ms=SILENCE second_ms=LENGTH joined=yes|no low_ms=ALL high_ms=ALL breaks=N
# where the lengths are how long each tone sounded (ALL: every sound of that pitch added up,
# BREAKS: how many more pieces the sound came in than the two tones) and SILENCE the quiet between the two (0 and
# joined=yes when no 2 ms of silence parts them: the edge is then found within 20 ms by pitch).
# With first_only=1 the low tone must be the first sound recorded: nothing may come before it.
#   awk -v pitch=550 [-v first_only=1] -f tone_handover.awk
BEGIN {
    if (pitch == "") pitch = 550
    threshold = 0.05  # of full scale: the tones are made far louder, the floor far quieter
    quiet = 0.002     # this long below the threshold parts two sounds
    block = 0.02      # pitch is counted over blocks this long
    count = 0
}
/^;/ { next }
{
    t = $1 + 0
    v = $2 + 0
    loud = v > threshold || v < -threshold
    if (loud) {
        if (!inSound || t - lastLoud > quiet) {
            if (inSound) close_segment(0)
            open_segment(t)
        }
        lastLoud = t
    }
    if (!inSound) next
    # Crossings of the tone only: the floor's dither between sounds counts none.
    if (v > threshold / 2 || v < -threshold / 2) {
        sign = v > 0
        if (t > segStart && sign != lastSign) crossings++
        lastSign = sign
    }
    if (t - blockStart >= block) {
        high = crossings / 2 / (t - blockStart) >= pitch
        if (segHigh == -1) {
            segHigh = high
        } else if (high != segHigh && lastLoud >= blockStart) {
            # The pitch changed with no silence between: a new sound from this block on.
            close_segment(1)
            open_segment(blockStart)
            segHigh = high
        }
        blockStart = t
        crossings = 0
    }
}
function open_segment(at) {
    inSound = 1
    segStart = at
    blockStart = at
    crossings = 0
    segHigh = -1
}
function close_segment(joinedNext) {
    end = joinedNext ? blockStart : lastLoud
    if (end - segStart >= 0.05 && segHigh != -1) {
        count++
        starts[count] = segStart
        ends[count] = end
        highs[count] = segHigh
        joins[count] = joinedNext
    }
    inSound = 0
}
END {
    if (inSound) close_segment(0)
    for (i = 1; i < count && !(first_only && i > 1); i++) {
        if (!highs[i] && highs[i + 1]) {
            low = high = 0
            for (k = 1; k <= count; k++) {
                if (highs[k]) high += ends[k] - starts[k]
                else low += ends[k] - starts[k]
            }
            printf "first_ms=%d gap_ms=%d second_ms=%d joined=%s low_ms=%d high_ms=%d breaks=%d\n",
                (ends[i] - starts[i]) * 1000 + 0.5, (starts[i + 1] - ends[i]) * 1000 + 0.5,
                (ends[i + 1] - starts[i + 1]) * 1000 + 0.5, joins[i] ? "yes" : "no",
                low * 1000 + 0.5, high * 1000 + 0.5, count - 2
            exit 0
        }
    }
    print "first_ms= gap_ms= second_ms= joined="
    exit 1
}
