#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov {

// Old bytes of one range of a file.
struct JournalRegion {
    std::uint64_t offset = 0;
    std::string bytes;

    friend bool operator==(const JournalRegion&, const JournalRegion&) = default;
};

// The rollback journal of a save that changes a file in place (the hxml box replaced at the
// end of an Ordovik file): the old bytes of every range the save overwrites or cuts and the
// old length, in a file beside it, on disk before the file is touched and removed once the new
// bytes are on disk. Whoever opens the file and finds a journal puts the old bytes back first
// (the box walker's open does it), so a save interrupted at any moment leaves the old file or
// the new one, never a mixture.
//
// On disk (integers big-endian):
//   "OVRJ", version 1 (u32)
//   old file length (u64)
//   guard: offset (u64), length (u64), CRC-32 (u32) of those bytes of the file, which the save
//          leaves alone; a journal whose guard does not match is not this file's and is
//          never applied
//   region count (u32), then per region: offset (u64), length (u64), the old bytes
//   CRC-32 (u32) of everything before it
// A journal that is cut short or fails its CRC was being written when the writer stopped: the
// file was not touched yet, so it is ignored and removed.
struct RollbackJournal {
    std::uint64_t fileLength = 0;
    std::uint64_t guardOffset = 0;
    std::uint64_t guardLength = 0;
    std::uint32_t guardCrc = 0;
    std::vector<JournalRegion> regions;

    // Beside the file (its real path, so links to it share one journal), with a suffix of ours.
    static std::string pathFor(const std::string& file);
    static constexpr std::string_view suffix = ".ordovik-journal";

    std::string encode() const;
    // The journal, or none when the bytes are not a whole journal.
    static std::optional<RollbackJournal> decode(std::string_view bytes);

    // The largest stretch before the last region that no region covers, up to 64 KiB, with
    // its CRC read from the file `fd` (which still holds the old bytes there).
    int setGuardFrom(int fd);
    // True when the guard matches the file `fd`.
    bool guardMatches(int fd) const;

    // Puts the old bytes back into the file and gives it its old length, then syncs it.
    // 0 or the errno of the failure; applying twice does no harm.
    int restore(int fd) const;
};

// What an opener found beside the file.
struct JournalFinding {
    enum class State {
        None,        // no journal: the last save finished (or never started)
        Incomplete,  // a journal cut short: ignored (and removed when the folder allows it)
        Valid,       // a whole journal of this file: `journal` holds it
        Foreign,     // a whole journal whose guard does not match this file: left alone
        Unreadable,  // a journal that cannot be read: `message` says why
    };
    State state = State::None;
    std::optional<RollbackJournal> journal;
    std::string message;
};

// Looks for the journal of the file open as `fd` at `path`.
JournalFinding findJournal(const std::string& path, int fd);

// Writes the journal file and syncs it and its folder entry; 0 or the errno of the failure
// (EEXIST when a journal is there already). A journal half written is removed again. `mode`:
// the permission bits of the file it protects, so the old bytes are no easier to read there.
int writeJournalFile(const std::string& journalPath, const RollbackJournal& journal,
                     unsigned mode = 0644);
// Removes the journal (or, when the folder refuses, empties it, which makes it ignored) and
// syncs the folder; 0 or the errno of the failure.
int removeJournalFile(const std::string& journalPath);

}  // namespace ov
