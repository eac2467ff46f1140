/*
 * Plays the part of the list, timer, player, files and hot keys in memory, so that the application
 * can be tested without a window, a sound device or a disk. No clock runs by itself:
 * FakeBackend::advance() moves clock, player and timer together from one event to the next and
 * calls the application's handlers in between. Files live in two maps that have to agree, one for
 * contents and one for folder listings, and the ini access classes read and write through them.
 * The remaining FakeBackend methods bring about an event such as a lost device, and tell the
 * application only if the fake says that something changed for it.
 */
#include "tests/fake/fake_platform.h"

#include <algorithm>

#include "platform/ini/ini_text.h"
#include "songlist/natural_order.h"
#include "text/ascii.h"
#include "text/wildcard.h"
#include "window/sorted_insert.h"

namespace melodane::fake {

// Only ASCII letters are folded; other characters keep their UTF-8 bytes, whose order is that of
// the code points. The order is thus the same on each machine, whatever its locale.
std::string CodePointCollator::sortKey(std::string_view utf8) const { return asciiLowered(utf8); }

// The position asked for is ignored, as the list sorts itself: the caller must use the index
// returned. keys_ runs parallel to rows_ and holds the sort key of each caption, so a search need
// not work them out again.
int FakeListView::insertRow(int /*position*/, const std::string& caption) {
    std::string key = naturalKey(caption, collator());
    const int index = sortedInsertIndex(
        rowCount(), KeyedName{key, caption},
        [this](int row) {
            const auto at = static_cast<std::size_t>(row);
            return KeyedName{keys_[at], rows_[at][0]};
        },
        NaturalOrder{});
    rows_.insert(rows_.begin() + index, {caption, "", ""});
    keys_.insert(keys_.begin() + index, std::move(key));
    // Keeps the same song selected when a row goes in at or above it: with row 2 selected, an
    // insert at 1 makes it row 3. With no selection the value is -1, which is below any index and
    // stays. No selection event is sent.
    if (selected_ >= index) ++selected_;
    return index;
}

std::string FakeListView::cell(int row, int column) const {
    if (!hasExistingRow(row) || column < 0 || column > 2) return {};
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// A new caption needs a new key, or later inserts would compare with the old text. The row itself
// stays where it is.
void FakeListView::setCell(int row, int column, const std::string& text) {
    if (!hasExistingRow(row) || column < 0 || column > 2) return;
    if (column == 0) keys_[static_cast<std::size_t>(row)] = naturalKey(text, collator());
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
}

// -1 clears the selection; any other row that does not exist is ignored.
void FakeListView::setCurrentRow(int row) {
    if (row != -1 && !hasExistingRow(row)) return;
    // Worked out before selected_ is overwritten, while the handler runs after it, so that it
    // reads the new row. Selecting the same row again sends no event.
    const bool changed = row != selected_;
    selected_ = row;
    // As the real lists do, also for a selection the logic made.
    if (changed && onSelectionChanged) onSelectionChanged();
}

void FakeListView::ensureVisible(int row) {
    if (hasExistingRow(row)) lastVisible_ = row;
}

std::vector<std::string> FakeListView::column(int column) const {
    std::vector<std::string> out;
    out.reserve(rows_.size());
    for (int r = 0; r < rowCount(); ++r) out.push_back(cell(r, column));
    return out;
}

void FakeTimer::setInterval(int milliseconds) {
    // Counts only the calls that start a new period. FakeBackend::advance() compares this count
    // before and after an event to see whether the timer was armed again.
    if (rule_.setInterval(milliseconds, nowUs_) == IntervalChange::Started) ++periodsStarted_;
}

// The rule works in microseconds. One long step can hold several periods, so wake() is asked until
// nothing more is due, and the number of ticks is returned.
int FakeTimer::elapse(long long milliseconds) {
    nowUs_ += milliseconds * 1000;
    int ticks = 0;
    while (rule_.wake(nowUs_)) ++ticks;
    return ticks;
}

void FakePopupMenu::setChecked(Name item, bool checked) {
    if (checked) {
        checked_.insert(item);
    } else {
        checked_.erase(item);
    }
}

// Runs onPump first, so a close requested from within it is already reported by this call.
bool FakeWindow::processPendingMessages() {
    ++pumps_;
    if (onPump) onPump();
    return !closeRequested_;
}

// Forgets the previous file before it looks at the new one, so a failed open leaves nothing open
// and the state at Other. opens_ counts failed tries as well.
bool FakeMediaPlayer::open(const std::string& path) {
    ++opens_;
    openGainDb_ = nextGainDb_;
    fadeMs_.reset();
    isOpen_ = false;
    openPath_.clear();
    state_ = Other;
    positionMs_ = 0;
    pauseFlag_ = false;
    const auto it = media_.find(path);
    // The reason is set before each test, so an early return leaves the right one behind. A file
    // that cannot be decoded is reported ahead of a missing device.
    problem_ = Problem::CannotOpen;
    if (path.empty() || it == media_.end()) return false;
    problem_ = Problem::NoDevice;
    if (!device_) return false;
    problem_ = Problem::None;
    isOpen_ = true;
    openPath_ = path;
    state_ = Stopped;
    return true;
}

std::string FakeMediaPlayer::failureReason() const {
    switch (problem_) {
        case Problem::CannotOpen: return "cannot be decoded";
        case Problem::NoDevice: return "no sound server";
        case Problem::None: break;
    }
    return {};
}

// A negative fromMs goes on from the present position. A start past the end is cut to the length
// and leaves the player stopped, though the call succeeds: from 9'000 in a 3'500 ms song it stands
// at 3'500.
bool FakeMediaPlayer::play(long long fromMs) {
    if (!isOpen_) return false;
    if (fromMs >= 0) positionMs_ = std::min(fromMs, lengthOfOpen());
    pauseFlag_ = false;
    fadeMs_.reset();
    state_ = positionMs_ >= lengthOfOpen() ? Stopped : Playing;
    return true;
}

bool FakeMediaPlayer::pauseToggle() {
    // The flag turns even with no file open. The state follows it only between Playing and Paused,
    // so a toggle on a stopped song changes nothing but the flag; play() and open() clear it.
    pauseFlag_ = !pauseFlag_;
    if (!isOpen_) return false;
    if (pauseFlag_) {
        if (state_ == Playing) state_ = Paused;
    } else if (state_ == Paused) {
        state_ = Playing;
    }
    return true;
}

bool FakeMediaPlayer::stop() {
    if (!isOpen_) return false;
    fadeMs_.reset();
    state_ = Stopped;
    positionMs_ = 0;
    return true;
}

bool FakeMediaPlayer::fadeOut(int ms) {
    if (state_ != Playing || refuseFades_) return false;
    fadeMs_ = ms;
    // Kept as a position in the song, not as a time left: a 500 ms fade begun at 3'000 ends at
    // 3'500, and a pause in between puts it off by itself.
    fadeEndMs_ = positionMs_ + ms;
    return true;
}

// Empty when no fade can run out, because the song is not playing or the device is gone; the
// caller then has no fade to stop its step at.
std::optional<long long> FakeMediaPlayer::untilFadeEnd() const {
    if (!fadeMs_ || state_ != Playing || !device_) return std::nullopt;
    return std::max(0LL, fadeEndMs_ - positionMs_);
}

// True only for the step that reaches the end, so each end is seen once. The position is cut to
// the length: 3'400 + 200 in a 3'500 ms song gives 3'500. Without a device the position stands
// still while the state remains Playing.
bool FakeMediaPlayer::advance(long long ms) {
    if (state_ != Playing || !device_) return false;
    positionMs_ += ms;
    if (positionMs_ < lengthOfOpen()) return false;
    positionMs_ = lengthOfOpen();
    state_ = Stopped;
    return true;
}

std::optional<long long> FakeMediaPlayer::untilEnd() const {
    if (state_ != Playing || !device_) return std::nullopt;
    return lengthOfOpen() - positionMs_;
}

void FakeMediaPlayer::finish() {
    // The whole length is enough to reach the end from any position.
    if (state_ == Playing) advance(lengthOfOpen());
}

// True only if the availability changed and a file is open, which is when the application has to
// be told.
bool FakeMediaPlayer::setDeviceAvailable(bool available) {
    if (device_ == available) return false;
    device_ = available;
    if (!isOpen_) return false;
    problem_ = available ? Problem::None : Problem::NoDevice;
    return true;
}

// Removes the misread length so that the true one counts, and returns whether the whole seconds
// differ. Going from 5'000 to 5'400 ms returns false, as both read as 5 seconds.
bool FakeMediaPlayer::findLength() {
    if (!isOpen_) return false;
    const int before = lengthSeconds();
    reported_.erase(openPath_);
    return lengthSeconds() != before;
}

// Only a playing or paused song can fail. The file is closed as well, so the application finds no
// open path afterwards.
bool FakeMediaPlayer::fail() {
    if (!isOpen_ || (state_ != Playing && state_ != Paused)) return false;
    isOpen_ = false;
    openPath_.clear();
    fadeMs_.reset();
    state_ = Other;
    problem_ = Problem::CannotOpen;
    return true;
}

int FakeMediaPlayer::lengthSeconds() {
    if (!isOpen_) return 0;
    const auto misread = reported_.find(openPath_);
    // Division drops the fraction: 3'999 ms are 3 seconds. A misread length affects this number
    // alone; the sound still ends by lengthOfOpen().
    return static_cast<int>((misread != reported_.end() ? misread->second : lengthOfOpen()) / 1000);
}

namespace {

// Holds its own copy of the names, so files added or removed during a search do not disturb it. An
// empty string marks the end.
class ListSearch final : public platform::FileSearch {
public:
    explicit ListSearch(std::vector<std::string> names) : names_(std::move(names)) {}
    std::string next() override { return at_ < names_.size() ? names_[at_++] : std::string(); }

private:
    std::vector<std::string> names_;
    std::size_t at_ = 0;
};

}  // namespace

// Gives "/music" and "/music/" the same key, since the listings are kept under the name with its
// separator.
std::string FakeFileSystem::folderKey(std::string folder) const {
    if (!folder.ends_with(separator_)) folder += separator_;
    return folder;
}

// Adds an entry without looking for an old one, so a name should be added once per folder;
// writeFile() is the way to replace contents.
void FakeFileSystem::addFile(const std::string& folder, const std::string& name,
                             std::string bytes) {
    listings_[folderKey(folder)].push_back({name, false});
    files_[folderKey(folder) + name] = std::move(bytes);
}

void FakeFileSystem::addFolder(const std::string& folder, const std::string& name) {
    listings_[folderKey(folder)].push_back({name, true});
}

void FakeFileSystem::addDotEntries(const std::string& folder) {
    auto& listing = listings_[folderKey(folder)];
    listing.insert(listing.begin(), {{".", true}, {"..", true}});
}

std::optional<std::string> FakeFileSystem::contents(const std::string& path) const {
    const auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

bool FakeFileSystem::fileExists(const std::string& path) const { return files_.count(path) != 0; }

// An unknown folder gives a search that ends at once, not a null pointer. Folders are left out
// even if their name fits the pattern.
std::unique_ptr<platform::FileSearch> FakeFileSystem::find(const std::string& folder,
                                                           const std::string& pattern) const {
    std::vector<std::string> names;
    const auto it = listings_.find(folderKey(folder));
    if (it != listings_.end()) {
        for (const auto& entry : it->second) {
            // Directory searches return "." and ".." whatever the pattern; the caller skips them.
            const bool dots = entry.name == "." || entry.name == "..";
            if (dots ||
                (!entry.folder && matchesWildcard(entry.name, pattern, LetterCase::IgnoreAscii)))
                names.push_back(entry.name);
        }
    }
    return std::make_unique<ListSearch>(std::move(names));
}

// A failed write changes nothing and is not counted.
bool FakeFileSystem::writeFile(const std::string& path, const std::string& bytes) {
    if (failWrites_) return false;
    ++writes_;
    // Only a new path gets a listing entry, or a file written twice would be found twice.
    // "/music/x.ini" is cut after the last separator into the key "/music/" and the name "x.ini".
    if (files_.count(path) == 0) {
        const std::size_t cut = path.rfind(separator_);
        if (cut != std::string::npos) {
            listings_[path.substr(0, cut + separator_.size())].push_back(
                {path.substr(cut + separator_.size()), false});
        }
    }
    files_[path] = bytes;
    return true;
}

void FakeFileSystem::removeFile(const std::string& path) {
    if (files_.erase(path) == 0) return;
    const std::size_t cut = path.rfind(separator_);
    if (cut == std::string::npos) return;
    auto& listing = listings_[path.substr(0, cut + separator_.size())];
    const std::string name = path.substr(cut + separator_.size());
    // A folder of the same name keeps its entry.
    std::erase_if(listing, [&](const Entry& e) { return !e.folder && e.name == name; });
}

// A folder is known by its entry in its parent's listing. A path that ends in a separator leaves
// an empty name to look for.
bool FakeFileSystem::isFolder(const std::string& path) const {
    const std::size_t cut = path.rfind(separator_);
    if (cut == std::string::npos) return false;
    const auto it = listings_.find(path.substr(0, cut + separator_.size()));
    if (it == listings_.end()) return false;
    const std::string name = path.substr(cut + separator_.size());
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const Entry& e) { return e.folder && e.name == name; });
}

std::vector<std::string> FakeFileSystem::namesIn(const std::string& folder) const {
    std::vector<std::string> names;
    const auto it = listings_.find(folderKey(folder));
    if (it == listings_.end()) return names;
    for (const auto& entry : it->second) {
        if (!entry.folder) names.push_back(entry.name);
    }
    return names;
}

namespace {

// A copy of the file as it was when opened.
class FakeSource final : public platform::ByteSource {
public:
    // source_ is built from bytes_, so bytes_ has to stay declared before it.
    explicit FakeSource(std::string bytes) : bytes_(std::move(bytes)), source_(bytes_) {}
    std::uint64_t size() const override { return source_.size(); }
    std::optional<std::size_t> read(std::uint64_t offset, std::span<char> out) override {
        return source_.read(offset, out);
    }

private:
    std::string bytes_;
    platform::SpanSource source_;
};

// Collects the bytes and touches no file before commit(). An object dropped without commit()
// leaves the old contents as they were, and a failed write shows up only in the result of
// commit().
class FakePending final : public ini::PendingFile {
public:
    FakePending(FakeFileSystem& files, std::string path) : files_(files), path_(std::move(path)) {}
    bool write(std::string_view bytes) override {
        bytes_.append(bytes);
        return true;
    }
    bool commit() override { return files_.writeFile(path_, bytes_); }

private:
    FakeFileSystem& files_;
    std::string path_;
    std::string bytes_;
};

}  // namespace

ini::FileAccess::Opened FakeFileAccess::open(const std::string& path,
                                             std::unique_ptr<platform::ByteSource>& source) {
    // A folder has no contents, so without this test it would be reported as Missing instead of
    // Failed.
    if (files_.unreadable(path) || files_.isFolder(path)) return Opened::Failed;
    auto bytes = files_.contents(path);
    if (!bytes) return Opened::Missing;
    source = std::make_unique<FakeSource>(std::move(*bytes));
    return Opened::Yes;
}

std::unique_ptr<ini::PendingFile> FakeFileAccess::create(const std::string& path) {
    // Read-only paths are refused here, before a byte is collected, and error_ keeps the reason.
    if (files_.readOnly(path)) {
        error_ = "Read-only file system";
        return nullptr;
    }
    return std::make_unique<FakePending>(files_, path);
}

void FakeFileAccess::removeLeftovers(const std::string& path) {
    const std::size_t cut = path.rfind(files_.separator());
    if (cut == std::string::npos) return;
    const std::string folder = path.substr(0, cut + files_.separator().size());
    const std::string name = path.substr(folder.size());
    // namesIn() returns a copy, which is why files can be removed inside the loop.
    for (const auto& other : files_.namesIn(folder)) {
        if (ini::isLeftoverName(other, name)) files_.removeFile(folder + other);
    }
}

// Each try is recorded, refused ones too. A key can be held once only: asking for it again fails
// even under the same id, while another free key replaces the one the id had.
bool FakeHotKeyService::registerKey(int id, platform::Key key) {
    attempts_.push_back(id);
    if (onRegister) onRegister();
    if (!available_ || key.none() || heldElsewhere_.count(key) != 0) return false;
    for (const auto& [otherId, otherKey] : registered_) {
        if (otherKey == key) return false;
    }
    registered_[id] = key;
    return true;
}

FakeBackend::FakeBackend(std::string runDirectory, std::string separator)
    : files(std::move(runDirectory), std::move(separator)) {
    // The handler keeps this, so the backend must stay at the address it was built at.
    list.onSelectionChanged = [this] { app.onSelectionChanged(); };
}

void FakeBackend::create() {
    app.onCreated();
    // Creation can be given up inside onCreated(); the window is then closed at once, as a real
    // one would be.
    if (app.creationAborted()) close();
}

void FakeBackend::close() {
    // A second close does nothing, so onDestroying() runs once.
    if (destroyed) return;
    app.onDestroying();
    destroyed = true;
}

// Cuts the time into steps that end at the nearest event, so a handler runs at its exact moment.
// With a 3'300 ms song, advance(5'000) goes 1'000, 1'000, 1'000, 300, and then on by whatever the
// end set up. Returns the ticks delivered to the application.
int FakeBackend::advance(long long ms) {
    int ticks = 0;
    while (ms > 0) {
        long long step = ms;
        if (const auto end = player.untilEnd()) step = std::min(step, *end);
        const auto fadeEnd = player.untilFadeEnd();
        if (fadeEnd) step = std::min(step, *fadeEnd);
        if (tickTimer.running()) step = std::min(step, tickTimer.untilTick());
        // Both values are taken before any handler runs, to be compared with the timer afterwards.
        const bool wasRunning = tickTimer.running();
        const int periods = tickTimer.periodsStarted();
        clock.advance(step);
        const bool ended = player.advance(step);
        const bool faded = fadeEnd && *fadeEnd == step && player.endFade();
        const int due = tickTimer.elapse(step);
        ms -= step;
        // After the window is gone time still passes, but no handler is called.
        if (destroyed) continue;
        // The end goes before a tick of the same instant. After 3'000 ms of a 3'000 ms song the
        // handler starts the next one and arms the timer anew, so the old tick is dropped and the
        // new count stays whole.
        if (ended && reportsSongEnd) app.onSongEnded();
        if (faded && !ended) app.onFadeEnded();
        // A timer the end event stopped or re-armed has no tick due at this instant.
        if (due > 0 && wasRunning && tickTimer.running() && tickTimer.periodsStarted() == periods) {
            app.onTick();
            ++ticks;
        }
    }
    return ticks;
}

bool FakeBackend::tick() { return advance(1000) > 0; }

// Goes on second by second until one brings no tick; limit keeps a timer that never stops from
// looping for ever.
int FakeBackend::tickWhileRunning(int limit) {
    int n = 0;
    while (n < limit && tick()) ++n;
    return n;
}

void FakeBackend::pressKey(platform::Key key) {
    for (const auto& [id, registeredKey] : hotKeys.registered()) {
        if (registeredKey == key) {
            app.onHotKey(id);
            // Leaves at once, because the handler may register or release keys and so change the
            // map being walked.
            return;
        }
    }
}

// The file makes the song appear in the folder, the media entry makes it playable; files.addFile()
// alone gives a song that is listed but cannot be opened.
void FakeBackend::addSong(const std::string& name, long long lengthMs) {
    files.addFile(files.runDirectory(), name);
    player.addMedia(pathOf(name), lengthMs);
}

void FakeBackend::loseDevice() {
    if (player.setDeviceAvailable(false) && !destroyed) app.onPlayerProblem();
}

void FakeBackend::findLength() {
    if (player.findLength() && !destroyed) app.onLengthKnown();
}

void FakeBackend::failPlayingFile() {
    if (player.fail() && !destroyed) app.onPlayerProblem();
}

void FakeBackend::regainDevice() {
    if (player.setDeviceAvailable(true) && !destroyed) app.onPlayerProblem();
}

// A known length is answered at once. Otherwise it is looked up on the spot, or, if deferred_ is
// set, noted as pending and answered with nothing until deliver().
std::optional<long long> FakeSongLengths::lengthMs(const std::string& path) {
    if (const auto it = known_.find(path); it != known_.end()) return it->second;
    if (!deferred_) return known_[path] = player_.mediaLengthMs(path);
    pending_.insert(path);
    return std::nullopt;
}

void FakeSongLengths::deliver(App& app) {
    for (const auto& path : pending_) known_[path] = player_.mediaLengthMs(path);
    // Cleared before the application is told, so that a path it asks for in the handler stays
    // pending for the next delivery.
    pending_.clear();
    app.onLengthsAheadKnown();
}

std::string FakeBackend::pathOf(const std::string& name) const {
    return files.runDirectory() + files.separator() + name;
}

}  // namespace melodane::fake
