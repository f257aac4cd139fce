#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/status.h"
#include "image/grey_bitmap.h"
#include "image/jp2_adapter.h"
#include "image/jp2_reader.h"
#include "image/window_samples.h"
#include "model/jpeg2000_segy.h"

namespace ov {

class HeldFile;

// A rectangle of the section image: on the full-resolution canvas before a decode, at the
// reduced resolution after it.
using Roi = Jp2Region;

// A 32-bit image drawn by the caller (4 bytes per pixel in memory order B, G, R, A), seen
// without copying.
struct Bitmap32View {
    const std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes per row
};

// Decodes windows of an Ordovik file's section at reduced resolutions, turns them into the
// source amplitudes with the header record's scale, and maps them to grey. One decoder serves
// one file, which it holds open from open() on: every decode reads the file that was opened,
// under the shared lock, even when another file has been renamed over it since
// (fileUnchanged() tells). What it reads is only what a decode needs (Jp2Reader). Free of any
// window system.
//
// Typical use (the viewer): open(path); then for the overview setROI(), discard_levels(d),
// bitmap(); for a zoomed window set roi (full-resolution coordinates), discard_levels(d),
// bitmap(). After each decode roi, maxvalue(), xmin and xmax describe the decoded window.
namespace detail {
// What a decoder knows of its open file's image and scale, and how it decodes it: all that a
// twin (ordovik::twin) takes over, copied as one.
struct DecoderState {
    bool valid_ordovik_ = false;
    std::string ordovik_file_name_;
    std::int32_t src_width_ = 0;
    std::int32_t src_height_ = 0;
    std::int32_t src_x_origin_ = 0;
    std::int32_t src_y_origin_ = 0;
    std::int32_t sign_ = 0;
    std::int32_t precision_ = 0;
    std::int32_t number_of_dwt_levels_ = 0;
    std::int32_t discard_levels_ = 0;
    std::int32_t max_layers_ = 0;
    std::int32_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    float maxvalue_ = 0;
    float scale_ = 255;
    std::string scale_warning_;
    std::uint64_t memory_limit_ = 0;
    int threads_ = 0;
    bool read_everything_ = false;
};
}  // namespace detail

class ordovik : private detail::DecoderState {
public:
    ordovik();
    ~ordovik();
    ordovik(const ordovik&) = delete;
    ordovik& operator=(const ordovik&) = delete;

    // The head of the header record, read on open: everything its document holds before the
    // second trace header (file info, compression parameters, bounding box, textual and binary
    // file header, the first trace header); the whole record when it has no more, or when a
    // field the decoder needs comes only after the traces (header_record_whole() tells). None
    // for a plain JP2 file (or one whose record cannot be read: header_record_error() says
    // why). The trace headers come with get_sxml_header().
    std::optional<JPEG2000_SEGY> ordovik_hdr;
    // Before a decode: the region to decode, full-resolution canvas coordinates. After: the
    // decoded region at the reduced resolution (span a..b becomes ceil(a/2^d)..ceil(b/2^d),
    // clipped to the image).
    Roi roi;
    // Smallest and largest amplitude of the last decoded window.
    float xmin = 0;
    float xmax = 0;

    // True when the file is a JP2 file whose codestream could be read. A file without JP2
    // signature answers false and leaves the decoder as it was; a damaged codestream answers
    // false with OpenJPEG's message in last_error(). A file without sxml box opens (its
    // samples are scaled by 255).
    [[nodiscard]] bool open(const std::string& path);
    // A second decoder of the file this one holds (the same file even when another has been
    // renamed over the path since), with this one's image, scale and decode settings (region,
    // level, memory limit, threads) but no header record: for a decode on another thread while
    // this one is in use. Each decoder is used by one thread at a time.
    Result<std::unique_ptr<ordovik>> twin() const;
    // Reads the whole header record anew (readHeaderRecord, with its texts); a failure also
    // when no file is open.
    Result<JPEG2000_SEGY> get_sxml_header() const;
    // Why ordovik_hdr is none after open, in readHeaderRecord's words; empty when it was read.
    const std::string& header_record_error() const { return header_record_error_; }
    // True when the header record is missing because the file is damaged or unreadable, not
    // because it is a plain JP2 file: such a file's samples have no known scale.
    bool header_record_damaged() const { return header_record_damaged_; }
    // What readHeaderRecord said besides the record on open (two sxml boxes, ...).
    const std::vector<std::string>& header_warnings() const { return header_warnings_; }
    // Why the header record's amplitude scale is not used ("PATH: transform_gain ... gives no
    // usable amplitude scale ..."; the samples are then scaled by 255); empty when it is, or
    // when there is no header record.
    const std::string& scale_warning() const { return scale_warning_; }
    // Whether ordovik_hdr is the whole header record.
    bool header_record_whole() const { return header_record_whole_; }

    // Whether the file at the path is still the one opened, unchanged (HeldFile::unchanged's
    // texts); a failure also when no file is open.
    Status fileUnchanged() const;
    // Takes the file as it now is, after a write of our own to it.
    void acceptFile();
    // Holds the shared lock from now until holdLock(false), not only during each decode (a
    // batch's whole run): no writer changes the file meanwhile.
    Status holdLock(bool on);

    std::int32_t width() const { return src_width_; }
    std::int32_t height() const { return src_height_; }
    // roi := the whole image.
    void setROI();

    std::int32_t discard_levels() const { return discard_levels_; }
    // Stores the value, at most number_of_dwt_levels() (and not below 0).
    void discard_levels(std::int32_t value);

    // Decodes roi at discard_levels() (at most number_of_dwt_levels(): the level set on open
    // may exceed it), rewrites roi to the reduced region and answers the
    // amplitudes. A window that lies outside the image answers no samples. Failures (damaged
    // codestream, unreadable file, a window too large for memory) give a message and leave
    // roi, maxvalue, xmin and xmax as they were.
    Result<WindowSamples> get_current_window_data();
    // The window of roi mapped to grey: signed images white at and below zero, darkening to
    // black at half of xmax; unsigned images xmin black to xmax white. An empty bitmap when the
    // window has no samples. A window of equal amplitudes is mid-grey (unsigned), or white
    // (signed, largest amplitude not above 0).
    Result<GreyBitmap> bitmap();
    // An 8-bit grey bitmap of bmIn's size whose index is the first byte (blue) of each pixel.
    static GreyBitmap get_bitmap(const Bitmap32View& bmIn);

    // State read on open and by the last decode.
    bool valid_ordovik() const { return valid_ordovik_; }
    const std::string& ordovik_file_name() const { return ordovik_file_name_; }
    std::int32_t sign() const { return sign_; }
    std::int32_t precision() const { return precision_; }
    std::int32_t number_of_dwt_levels() const { return number_of_dwt_levels_; }
    std::int32_t max_layers() const { return max_layers_; }
    std::int32_t src_x_origin() const { return src_x_origin_; }
    std::int32_t src_y_origin() const { return src_y_origin_; }
    float maxvalue() const { return maxvalue_; }
    // Why the last open or decode failed.
    const std::string& last_error() const { return last_error_; }

    // Bytes a decode may allocate: its samples (8 per sample: OpenJPEG's integers and our
    // floats) and OpenJPEG's coding structures of a tile; larger decodes are refused with a
    // message before anything is allocated. 0 (the default) = Jp2Adapter::defaultMemoryLimit().
    void setMemoryLimit(std::uint64_t bytes) { memory_limit_ = bytes; }
    std::uint64_t memoryLimit() const { return memory_limit_; }

    // OpenJPEG worker threads inside a decode; 0 (the default) = one per core, at most 8 (fewer
    // where a tile gives them too little to do).
    void setThreads(int threads) { threads_ = threads; }
    // How the last decode read the file (bytes read, finer levels left out, codestream kept).
    const Jp2Reader::LastDecode& lastDecode() const;
    // Reads the whole file for every decode (to compare with reading less).
    void setReadEverything(bool on);

    // The amplitude scale of a header record: (2^(b-1) - 1) * 2 / g from its significant bits b
    // and transform_gain g. 255 without header record or compression parameters; 255 with a
    // warning (without the path) when b and g give no finite, positive scale in single
    // precision.
    struct AmplitudeScale {
        float scale = 255;
        std::string warning;
    };
    static AmplitudeScale amplitudeScale(const JPEG2000_SEGY* header);

    // Grey index of amplitude v for a window with the given extremes (the mapping of bitmap()).
    static std::uint8_t greyIndex(float v, float xmin, float xmax, bool isSigned);

private:
    std::string last_error_;
    std::string header_record_error_;
    std::vector<std::string> header_warnings_;
    bool header_record_damaged_ = false;
    bool header_record_whole_ = false;
    std::unique_ptr<HeldFile> file_;
    std::unique_ptr<Jp2Reader> reader_;
    bool holdingLock_ = false;
};

}  // namespace ov
