/*
 * Builds the report in one go from the song list and whatever analyses are ready. A first pass
 * over the rows gathers the results and the median loudness, which the second needs to judge each
 * song against the rest; the summary and the chains of songs come last. A song without a result
 * has only its name checked and adds no time to the totals, so the report also works while songs
 * are still being read.
 */
#include "app/show_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>

#include "playback/chain.h"
#include "window/texts.h"

namespace melodane {

namespace {

// The settings file keeps a song's mode under its name as a key: a name with these, or with a
// blank at either end, comes back as another name.
bool nameKept(const std::string& name) {
    // Has to come first, as front() and back() may not be called on an empty string.
    if (name.empty()) return false;
    if (name.find('=') != std::string::npos) return false;
    if (name.front() == '[' || name.front() == ';') return false;
    return name.front() != ' ' && name.back() != ' ' && name.front() != '\t' && name.back() != '\t';
}

// One text of its pieces.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string out;
    for (const std::string_view piece : pieces) out += piece;
    return out;
}

// Rounds to the nearest whole number, so a silence of 2,400 ms is given as 2.
std::string wholeText(double value) {
    return std::to_string(static_cast<long long>(std::lround(value)));
}

}  // namespace

// The division drops the part of a second: 59,999 ms counts as 59 s.
std::string songTimeText(long long ms) { return clockText(ms / 1000); }

ShowCheck checkShow(const platform::ListView& songs, platform::SongAnalyses& analyses,
                    const std::vector<std::string>& setup, bool levelling) {
    ShowCheck check;
    const auto progress = analyses.progress();
    if (progress.done < progress.total) {
        check.lines.push_back(std::string(text::kCheckedPrefix) + std::to_string(progress.done) +
                              " / " + std::to_string(progress.total) +
                              std::string(text::kCheckedSuffix));
    }
    // Lines added through here count as problems; the progress, the summary and the chains go
    // straight into the lines and do not.
    const auto finding = [&check](std::string line) {
        check.lines.push_back(std::move(line));
        ++check.problems;
    };
    for (const auto& line : setup) finding(line);

    const int rows = songs.rowCount();
    std::vector<std::optional<platform::SongAnalysis>> results;
    std::vector<double> loudness;
    for (int row = 0; row < rows; ++row) {
        // One entry per row, empty ones included, so that results can be indexed by row in the
        // loops below.
        results.push_back(analyses.result(songs.cell(row, 1)));
        const auto& r = results.back();
        if (r && r->playable && r->loudnessLufs) loudness.push_back(*r->loudnessLufs);
    }
    std::optional<double> median;
    if (!loudness.empty()) {
        // Puts only the middle value in its place, without a full sort. With an even count it is
        // the upper of the two middle ones: of -20, -18, -14 and -10 it takes -14. The reordering
        // touches loudness alone, not results.
        const auto middle = loudness.begin() + static_cast<std::ptrdiff_t>(loudness.size() / 2);
        std::nth_element(loudness.begin(), middle, loudness.end());
        median = *middle;
    }
    long long totalMs = 0;
    for (int row = 0; row < rows; ++row) {
        const std::string name = songs.cell(row, 0);
        if (!nameKept(name)) finding(joined({name, text::kNameNotKept}));
        const auto& r = results[static_cast<std::size_t>(row)];
        if (!r) continue;
        if (!r->playable) {
            finding(joined({text::kCannotPlay, name, text::kCannotPlayAdvice}));
            // A song that cannot be played gets this one finding, and its length stays out of the
            // total.
            continue;
        }
        totalMs += r->lengthMs;
        if (r->damagedAtMs) {
            finding(joined(
                {name, text::kDamagedFrom, songTimeText(*r->damagedAtMs), text::kDamagedAdvice}));
        }
        // Silence throughout is said once, as its start.
        if (r->leadingSilenceMs > kLeadingSilenceMs) {
            finding(joined({name, text::kSilentStart,
                            wholeText(static_cast<double>(r->leadingSilenceMs) / 1000.0),
                            text::kSilentStartAdvice}));
        } else if (r->trailingSilenceMs > kTrailingSilenceMs) {
            finding(joined({name, text::kSilentEnd,
                            wholeText(static_cast<double>(r->trailingSilenceMs) / 1000.0),
                            text::kSilentEndAdvice}));
        }
        // With a median of -16, a song at -23 is 7 quieter and is reported; one at -22, exactly 6
        // away, is not.
        if (!levelling && median && r->loudnessLufs &&
            std::fabs(*r->loudnessLufs - *median) > kLoudnessSpreadLu) {
            const double spread = *r->loudnessLufs - *median;
            finding(joined({name, spread > 0 ? text::kLouder : text::kQuieter,
                            wholeText(std::fabs(spread)), text::kLoudnessAdvice}));
        }
        // Levelling lowers a clipping song below the ceiling by itself.
        if (!levelling && r->truePeakDb && *r->truePeakDb > 0.0) {
            finding(joined({name, text::kClips}));
        }
    }

    check.lines.push_back(std::string(text::kShowSongs) + std::to_string(rows) +
                          std::string(text::kShowTotal) + clockText(totalMs / 1000));
    for (int row = 0; row + 1 < rows; ++row) {
        // A chain starts at a row that does not follow the one before it by itself but whose next
        // row does. The first row has none before it and can always be a start.
        if ((row > 0 && followsByItself(songs, row)) || !followsByItself(songs, row + 1)) continue;
        const int end = chainEnd(songs, row + 1);
        long long chainMs = 0;
        for (int i = row; i < end; ++i) {
            const auto& r = results[static_cast<std::size_t>(i)];
            // Songs that cannot be played or have no result yet add no time here, though the
            // number of songs in the line includes them.
            if (r && r->playable) chainMs += r->lengthMs;
        }
        check.lines.push_back(std::string(text::kChainPrefix) + songs.cell(row, 0) +
                              std::string(text::kChainArrow) + songs.cell(end - 1, 0) + "，" +
                              std::to_string(end - row) + " 首，" + clockText(chainMs / 1000));
        // The end is one past the chain's last row. For rows 3 to 5 it is 6: the line names rows 3
        // and 5 and says 3 songs, and the loop goes on at row 6.
        row = end - 1;
    }
    return check;
}

}  // namespace melodane
