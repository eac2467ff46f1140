/*
 * Names a song by its size, time and bytes, and keeps finished analyses in a text file, one
 * blank-separated line for each identity. The constructor loads the lines into a map, find and add
 * work on that map alone, and save writes all of it back. The constructor and save must agree on
 * the order of the fields, and a change to that order needs a new header text, so that old files
 * are dropped instead of misread. Nothing here takes a lock, so calls on one cache must not
 * overlap.
 */
#include "platform/loudness/analysis_cache.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <locale>
#include <sstream>
#include <system_error>

namespace melodane::loudness {

namespace {

// The first line of a cache this program reads; another one is ignored whole.
constexpr std::string_view kHeader = "melodane-analysis 1";
constexpr std::uint64_t kEdgeBytes = 64ULL * 1024;

std::filesystem::path pathOf(const std::string& utf8) {
    // The u8string marks the bytes as UTF-8; on Windows a plain std::string would be read in the
    // system's code page.
    return {std::u8string(utf8.begin(), utf8.end())};
}

// FNV-1a: enough to tell a replaced file of the same size and time from the one analysed.
void hashInto(std::uint64_t& hash, const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // Without the cast a byte such as 0xE9 would be sign-extended where char is signed, and
        // the hash would differ between platforms.
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 0x100000001b3ULL;
    }
}

std::string optionalText(const std::optional<double>& value) {
    if (!value) return "-";
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // 17 significant digits bring a finite double back exactly when it is read again.
    out.precision(17);
    out << *value;
    return out.str();
}

// Through a stream of the classic locale: Qt sets the C locale to the user's, whose decimal
// comma would misread every other user's cache.
std::optional<double> optionalDouble(const std::string& text, bool& ok) {
    if (text == "-") return std::nullopt;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double value = 0.0;
    // The whole text must be a number: "-14.2x" fails at the leftover x. The flag is only ever
    // lowered, so one flag can gather the outcome of several fields.
    if (!(in >> value) || in.peek() != std::char_traits<char>::eof()) ok = false;
    return value;
}

}  // namespace

std::optional<std::string> fileIdentity(const std::string& path) {
    std::error_code error;
    const auto p = pathOf(path);
    if (!std::filesystem::is_regular_file(p, error)) return std::nullopt;
    const std::uint64_t size = std::filesystem::file_size(p, error);
    if (error) return std::nullopt;
    const auto written = std::filesystem::last_write_time(p, error);
    if (error) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    std::array<char, kEdgeBytes> buffer{};
    const auto readAt = [&](std::uint64_t offset, std::uint64_t n) {
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(buffer.data(), static_cast<std::streamsize>(n));
        hashInto(hash, buffer.data(), static_cast<std::size_t>(in.gcount()));
        return in.gcount() == static_cast<std::streamsize>(n);
    };
    if (!readAt(0, std::min(size, kEdgeBytes))) return std::nullopt;
    if (size > kEdgeBytes) {
        // The tail does not overlap the head: 100 KiB gives the first 64 KiB and then the last 36,
        // 200 KiB gives the first and last 64. A change in the middle alone must show in the size
        // or the time.
        const std::uint64_t tail = std::min(size - kEdgeBytes, kEdgeBytes);
        if (!readAt(size - tail, tail)) return std::nullopt;
    }
    std::ostringstream id;
    id << size << ':' << written.time_since_epoch().count() << ':' << std::hex << hash;
    return id.str();
}

AnalysisCache::AnalysisCache(std::string file) : file_(std::move(file)) {
    std::ifstream in(pathOf(file_));
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id;
        std::string loudness;
        std::string peak;
        std::string damaged;
        platform::SongAnalysis a;
        int playable = 0;
        if (!(fields >> id >> playable >> a.lengthMs >> loudness >> peak >> a.leadingSilenceMs >>
              a.trailingSilenceMs >> damaged)) {
            continue;
        }
        bool ok = true;
        a.playable = playable != 0;
        a.loudnessLufs = optionalDouble(loudness, ok);
        a.truePeakDb = optionalDouble(peak, ok);
        if (damaged != "-") {
            if (const auto at = optionalDouble(damaged, ok)) {
                a.damagedAtMs = static_cast<long long>(*at);
            }
        }
        if (ok) known_[id] = a;  // a damaged line is read again from the song
    }
}

std::optional<platform::SongAnalysis> AnalysisCache::find(const std::string& identity) const {
    const auto it = known_.find(identity);
    if (it == known_.end()) return std::nullopt;
    return it->second;
}

void AnalysisCache::add(const std::string& identity, const platform::SongAnalysis& analysis) {
    known_[identity] = analysis;
    changed_ = true;
}

bool AnalysisCache::save() {
    std::error_code error;
    const auto target = pathOf(file_);
    std::filesystem::create_directories(target.parent_path(), error);
    auto partial = target;
    partial += ".new";
    {
        std::ofstream out(partial, std::ios::trunc);
        out << kHeader << '\n';
        for (const auto& [id, a] : known_) {
            out << id << ' ' << (a.playable ? 1 : 0) << ' ' << a.lengthMs << ' '
                << optionalText(a.loudnessLufs) << ' ' << optionalText(a.truePeakDb) << ' '
                << a.leadingSilenceMs << ' ' << a.trailingSilenceMs << ' '
                << (a.damagedAtMs ? std::to_string(*a.damagedAtMs) : std::string("-")) << '\n';
        }
        // Closing flushes, so a full disk shows here while the old cache is still in place; on
        // Windows the rename below also needs the file closed.
        out.close();
        if (!out) return false;
    }
    std::filesystem::rename(partial, target, error);
    if (error) {
        // Some systems' rename will not replace a file that is there.
        std::filesystem::remove(target, error);
        std::filesystem::rename(partial, target, error);
        if (error) return false;
    }
    // Cleared only once the new file is in place, so that changed() still asks for a save after a
    // failed one.
    changed_ = false;
    return true;
}

}  // namespace melodane::loudness
