#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/status.h"
#include "container/jp2_box_data.h"

namespace ov {

// Box positions and lengths are 32-bit: a file must stay below this size.
inline constexpr std::uint64_t maxOrdovikFileBytes = std::uint64_t(1) << 32;

// Walks the top-level boxes of a JP2 file, copies and repairs them, and reads and writes the
// program's XML boxes (sxml, hxml). One walker serves one short user action: open, work, close.
// open() is for writers: it holds an exclusive advisory lock (flock), so two walkers, in one
// process or two, never write the same file at once; a refused lock falls back to read-only.
// openForReading() is for readers, which never exclude each other: it takes only a shared
// lock, so no writer starts while it reads. A read-only walker holds the shared lock; when even
// that is refused (a writer holds the file), the open fails with "PATH: cannot be opened: the
// file is being written by another process". Files of 4 GiB or more are refused: box positions
// and lengths are 32-bit.
// Opening is also where an interrupted save is undone: a rollback journal beside the file (see
// RollbackJournal) puts the old bytes back before anything is read (a reader does it when it
// can have the exclusive lock at once), or, when the file cannot be written or others read it,
// the walker reads it as if they were back (and works read-only).
class JPEG2000_Manage {
public:
    JPEG2000_Manage();
    ~JPEG2000_Manage();
    JPEG2000_Manage(const JPEG2000_Manage&) = delete;
    JPEG2000_Manage& operator=(const JPEG2000_Manage&) = delete;

    // Path given to the last open; none before.
    const std::optional<std::string>& filename() const { return filename_; }
    // The open file: callers position it and pass it to the other operations. Only an open
    // walker has one; asking a closed walker for it is a programming error (std::logic_error).
    std::iostream& filestream();
    bool read_only() const { return read_only_; }
    // Total length of the box whose header was read last (for a length-0 box: to the end of
    // the file); 4294967295 before any header has been read.
    std::uint32_t box_length() const { return box_length_; }
    bool xl_box() const { return xl_box_; }
    bool zero_length_box() const { return zero_length_box_; }
    // Text of the last failure that the window would show in a message box (open failures):
    // "PATH: cannot be opened: REASON". Empty when open found no file at all.
    const std::string& last_error() const { return last_error_; }
    // copy_box moves data through one buffer of this many bytes; tests may lower it.
    static constexpr std::size_t kCopyBufferSize = 5000000;
    std::size_t copy_buffer_size = kCopyBufferSize;
    // The four type bytes of the header read last.
    std::array<unsigned char, 4> last_box_type() const;

    [[nodiscard]] bool open(const std::string& path);
    // Read-only open with a shared lock: any number of readers at once.
    [[nodiscard]] bool openForReading(const std::string& path);
    bool close();
    bool is_open() const { return input_file_is_open; }
    [[nodiscard]] bool is_valid_jp2();
    std::optional<std::string> get_next_box_header(std::iostream& stream);
    // False when the box ends at or beyond the end of the stream (the stream is then at its end).
    [[nodiscard]] bool skip_box_contents(std::iostream& stream);
    void go_to_top_of_file();
    [[nodiscard]] bool find_box(std::string_view box_label);
    std::vector<jp2_box_data> get_box_data();
    // Answers false (after copying what it could) when the input ends inside the box or the
    // output refuses a write, so a caller never takes a cut copy for a whole one.
    [[nodiscard]] bool copy_box(std::iostream& input_stream, std::ostream& output_stream);
    // Answers false when the last box has length 0 but the file is open read-only or the
    // write fails; true when the field now holds the box's length or nothing needed fixing.
    [[nodiscard]] bool fix_zero_length_box();
    // Length of the open file in bytes.
    std::uint64_t stream_length();
    // The open file's descriptor (-1 when closed), for writes that must reach the disk in a
    // known order (writeJournaled); the stream's buffer does not see them until it seeks.
    int native_handle() const;
    // Cuts the open file at the given length (the hxml and sxml saves replace the tail).
    [[nodiscard]] bool truncate(std::uint64_t length);
    static void Write_Box_Header_to_MemoryStream(std::string_view box_label, std::ostream& bw,
                                                 std::string_view ms);

    // XML boxes. Record is JPEG2000_SEGY (sxml) or horizontoplevel (hxml).
    template <class Record>
    Result<Record> read_xml_box(std::string_view box_label, std::iostream& s);
    // False when the stream refuses a write or the record is too large for a 32-bit box.
    template <class Record>
    [[nodiscard]] bool write_compressed_xml_box(const Record& input_object,
                                                std::string_view box_label, std::ostream& s);
    template <class Record>
    [[nodiscard]] static bool write_object_to_xml_stream(const Record& input_object,
                                                         std::ostream& ms);

private:
    bool openFile(const std::string& path, bool forWriting);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::optional<std::string> filename_;
    bool read_only_ = false;
    std::uint32_t box_length_ = 0xFFFFFFFFu;
    bool xl_box_ = false;
    bool zero_length_box_ = false;
    std::string last_error_;
    bool input_file_is_open = false;
    unsigned char type_bytes_[4] = {};
    unsigned char xl_bytes_[8] = {};
};

// Readers open with a shared lock (openForReading), writers with the exclusive one (open).
enum class OpenFor { Reading, Writing };

// Opens with one text per failure, so that every reader of a file describes it alike:
// "PATH: no such file" or "PATH: cannot be opened: REASON" (the system's reason, or that
// another process is writing the file).
Status openBoxFile(JPEG2000_Manage& walker, const std::string& path,
                   OpenFor purpose = OpenFor::Reading);
// The same for a file that must be a JP2 file; also "PATH: not a JP2 file" (the walker is then
// closed again).
Status openJp2File(JPEG2000_Manage& walker, const std::string& path,
                   OpenFor purpose = OpenFor::Reading);

}  // namespace ov
