// The songs' analyses: read on a worker in the order asked, kept per user between runs by the
// file's identity, so that a second start decodes nothing and a replaced file is read again.
#include "platform/loudness/song_analysis_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace melodane::loudness {
namespace {

using namespace std::chrono_literals;

// A scratch folder for one test, with the test's name in its path so that tests do not share songs
// or a cache. It owns the directory and deletes it at the end, which is why it cannot be copied: a
// copy's destructor would remove the files under the original.
struct Folder {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("melodane-analysis-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() {
        // Clears what an interrupted run may have left; an old cache file would let songs count as
        // known without a decode.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "show");
    }
    ~Folder() { std::filesystem::remove_all(dir); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string song(const std::string& name, const std::string& bytes) const {
        const auto path = dir / "show" / name;
        // The temporary stream is closed at the end of the statement, so the bytes are in the file
        // before its path is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // The constructor makes only the show folder, so the reader has to create the cache's
    // directories itself.
    std::string cacheFile() const { return (dir / "cache" / "Melodane" / "analyses").string(); }
};

// Stands for the decode: the song's loudness is its first byte, and every call is counted.
struct Decoder {
    // The reader's worker appends to the list while the test's thread reads it, so both go through
    // this mutex.
    std::mutex mutex;
    std::vector<std::string> decoded;
    platform::SongAnalysis operator()(const std::string& path, const std::atomic<bool>&) {
        const std::lock_guard lock(mutex);
        decoded.push_back(std::filesystem::path(path).filename().string());
        std::ifstream in(path, std::ios::binary);
        const int first = in.get();
        platform::SongAnalysis a;
        // A first byte of 'x' plays the part of a file that does not decode. Otherwise the byte's
        // value sets the loudness: 'P' is 80, giving -20 LUFS, and '(' is 40, giving -10.
        a.playable = first != 'x';
        if (a.playable) {
            a.lengthMs = 1000;
            a.loudnessLufs = -static_cast<double>(first) / 4.0;
            a.truePeakDb = -1.5;
            // Filled in so that the optional damage time also has to survive the way through the
            // cache.
            a.damagedAtMs = 61'000;
        }
        return a;
    }
    std::vector<std::string> names() {
        const std::lock_guard lock(mutex);
        // Returns a copy made under the lock, so the caller can compare it while the worker goes
        // on.
        return decoded;
    }
};

// Asks for `paths` and takes results in until all are known, with a time-out.
bool analyseAll(SongAnalysisReader& reader, const std::vector<std::string>& paths) {
    reader.analyse(paths);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The progress moves on as collect() takes in the worker's results on this thread, so the loop
    // has to keep calling it. When nothing is left to wait for, the loop is not entered.
    while (reader.progress().done < reader.progress().total) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
        reader.collect();
    }
    return true;
}

// The reader keeps a reference to the decoder, so the decoder must be declared first and outlive
// it. The last callback does nothing, because the tests poll with collect() instead of waiting to
// be told.
SongAnalysisReader readerFor(const Folder& folder, Decoder& decoder) {
    return {folder.cacheFile(),
            [&decoder](const std::string& p, const std::atomic<bool>& c) { return decoder(p, c); },
            {},
            [] {}};
}

// The first reader lives in an inner scope, so it is gone before the second one opens the same
// cache file. bad.mp3 is among the songs because an unplayable result must be kept too; otherwise
// it would be decoded again at each start.
TEST(SongAnalysisReader, ASecondStartDecodesNothingAndKnowsEveryResult) {
    Folder folder;
    const std::vector<std::string> songs = {folder.song("a.mp3", "P-song a"),
                                            folder.song("b.mp3", "(quieter b"),
                                            folder.song("bad.mp3", "x not a song")};
    std::vector<platform::SongAnalysis> first;
    {
        Decoder decoder;
        auto reader = readerFor(folder, decoder);
        ASSERT_TRUE(analyseAll(reader, songs));
        // Copied out here because the results are compared after this reader has gone.
        for (const auto& s : songs) first.push_back(*reader.result(s));
        EXPECT_EQ(decoder.names().size(), 3U);
    }
    Decoder decoder;
    auto reader = readerFor(folder, decoder);
    ASSERT_TRUE(analyseAll(reader, songs));
    EXPECT_TRUE(decoder.names().empty());
    EXPECT_EQ(reader.songsDecoded(), 0);
    for (std::size_t i = 0; i < songs.size(); ++i) {
        SCOPED_TRACE(songs[i]);
        EXPECT_EQ(reader.result(songs[i]), first[i]) << "every field comes back as it went in";
    }
    // Checks one real value as well: two runs that agreed on a wrong loudness would pass the
    // comparison above.
    EXPECT_DOUBLE_EQ(*reader.result(songs[0])->loudnessLufs, -'P' / 4.0);
}

// Each file has 200'001 bytes, well over 64 KiB. a.mp3 changes its size, b.mp3 only its last byte,
// and c.mp3 nothing, so c.mp3 must not be decoded a second time.
TEST(SongAnalysisReader, AFileChangedSinceIsReadAgain) {
    Folder folder;
    const auto a = folder.song("a.mp3", "P" + std::string(200'000, 'a'));
    const auto b = folder.song("b.mp3", "P" + std::string(200'000, 'b'));
    const auto c = folder.song("c.mp3", "P" + std::string(200'000, 'c'));
    // Taken before the rewrite, so that b.mp3 can be given its old time back.
    const auto keep = std::filesystem::last_write_time(b);
    {
        Decoder decoder;
        auto reader = readerFor(folder, decoder);
        ASSERT_TRUE(analyseAll(reader, {a, b, c}));
    }
    const struct {
        std::string path;
        std::string bytes;
    } changes[] = {
        {a, "P" + std::string(100'000, 'a')},  // another size
        // The same size and time: a change at the end is seen by the hash of the last 64 KiB.
        {b, "P" + std::string(199'999, 'b') + "!"},
    };
    for (const auto& change : changes) std::ofstream(change.path, std::ios::binary) << change.bytes;
    // Has to follow the rewrite, which sets a new time. With the old time back and the size
    // unchanged, only the content can give b.mp3 away.
    std::filesystem::last_write_time(b, keep);
    Decoder decoder;
    auto reader = readerFor(folder, decoder);
    ASSERT_TRUE(analyseAll(reader, {a, b, c}));
    EXPECT_EQ(decoder.names(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
}

TEST(SongAnalysisReader, ReadsInTheOrderAskedAndDropsWhatIsNoLongerAsked) {
    Folder folder;
    std::vector<std::string> songs;
    songs.reserve(6);
    for (int i = 0; i < 6; ++i) {
        songs.push_back(folder.song(std::to_string(i) + ".mp3", "P" + std::to_string(i)));
    }
    std::mutex gate;
    // Everything the worker's callback uses is declared before the reader, so it is still there
    // while the reader shuts down.
    std::unique_lock held(gate);  // the first decode waits until the order has changed
    std::atomic<bool> inHand{false};
    Decoder decoder;
    SongAnalysisReader reader(
        folder.cacheFile(),
        [&](const std::string& p, const std::atomic<bool>& c) {
            // Set before the wait at the gate, so the test can tell that 0.mp3 has been taken
            // while its decode is still held.
            inHand = true;
            const std::lock_guard wait(gate);
            return decoder(p, c);
        },
        {}, [] {});
    reader.analyse(songs);
    const auto handDeadline = std::chrono::steady_clock::now() + 10s;
    // Without this wait the new order could arrive before the worker takes 0.mp3, and the decodes
    // would then run 3, 4, 5, 0.
    while (!inHand && std::chrono::steady_clock::now() < handDeadline) {
        std::this_thread::sleep_for(1ms);
    }
    // The operator selects the fourth song: it and those after it come first.
    reader.analyse({songs[3], songs[4], songs[5], songs[0]});
    held.unlock();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Four results are due: the three songs moved to the front and 0.mp3, which the new order
    // still includes.
    while (reader.progress().done < 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        reader.collect();
    }
    // The one in hand when the order changed is finished first; 1 and 2 are no longer asked.
    EXPECT_EQ(decoder.names(), (std::vector<std::string>{"0.mp3", "3.mp3", "4.mp3", "5.mp3"}));
}

TEST(SongAnalysisReader, LowersItsOwnThreadOnly) {
    Folder folder;
    Decoder decoder;
    std::atomic<bool> lowered{false};
    // A plain value, written under the mutex by the worker and read only once the reader's scope
    // has ended.
    std::thread::id loweredOn;
    std::mutex m;
    {
        SongAnalysisReader reader(
            folder.cacheFile(),
            [&](const std::string& p, const std::atomic<bool>& c) { return decoder(p, c); },
            [&] {
                const std::lock_guard lock(m);
                loweredOn = std::this_thread::get_id();
                lowered = true;
            },
            [] {});
        ASSERT_TRUE(analyseAll(reader, {folder.song("a.mp3", "P")}));
    }
    // Checked along with the id, because an id that was never set would also differ from this
    // thread's.
    EXPECT_TRUE(lowered);
    EXPECT_NE(loweredOn, std::this_thread::get_id());
}

TEST(AnalysisCache, ALineItCannotReadIsDroppedAndTheRestKept) {
    Folder folder;
    // No reader has run here, so the cache's directory is made by hand.
    std::filesystem::create_directories(std::filesystem::path(folder.cacheFile()).parent_path());
    // The second entry has a letter O inside its loudness and the third stops after the length.
    // Sound entries stand before and after them, so the last one shows that reading goes on past a
    // bad line. A dash stands for a value that is absent.
    std::ofstream(folder.cacheFile()) << "melodane-analysis 1\n"
                                         "1:2:ab 1 1000 -20.5 -3 10 20 -\n"
                                         "1:3:ab 1 1000 -2O.5 -3 10 20 -\n"
                                         "1:4:ab 1 1000\n"
                                         "1:5:ab 0 0 - - 0 0 -\n";
    const AnalysisCache cache(folder.cacheFile());
    ASSERT_TRUE(cache.find("1:2:ab"));
    EXPECT_DOUBLE_EQ(*cache.find("1:2:ab")->loudnessLufs, -20.5);
    EXPECT_FALSE(cache.find("1:2:ab")->damagedAtMs);
    EXPECT_FALSE(cache.find("1:3:ab"));
    EXPECT_FALSE(cache.find("1:4:ab"));
    ASSERT_TRUE(cache.find("1:5:ab"));
    EXPECT_FALSE(cache.find("1:5:ab")->playable);

    // Opening the file for writing replaces its content. The entry is the one accepted above, so
    // the header alone is the reason it is not found.
    std::ofstream(folder.cacheFile()) << "melodane-analysis 0\n1:2:ab 1 1000 -20.5 -3 10 20 -\n";
    EXPECT_FALSE(AnalysisCache(folder.cacheFile()).find("1:2:ab")) << "another version is not read";
}

}  // namespace
}  // namespace melodane::loudness
