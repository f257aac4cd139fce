#include "image/ordovik.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "container/header_record_reader.h"
#include "container/held_file.h"
#include "container/jpeg2000_manage.h"
#include "image/jp2_adapter.h"

namespace ov {

ordovik::ordovik() = default;
ordovik::~ordovik() = default;

namespace {

// Shared lock for the reads of one call, unless the decoder holds it anyway.
class ReadLock {
public:
    explicit ReadLock(HeldFile& f) : file_(f), status_(f.lockShared()) {}
    ~ReadLock() {
        if (status_) file_.unlock();
    }
    const Status& status() const { return status_; }

private:
    HeldFile& file_;
    Status status_;
};

// What the decoder takes from the header record: the amplitude scale.
constexpr std::string_view scaleFields = "FileInfo/jpeg2000_compression_parameters";

}  // namespace

bool ordovik::open(const std::string& path) {
    // The file is held from the first read on; should another file take its place while it is
    // opened, the opening starts again on that one, so that header and image are of one file.
    for (int attempt = 0;; ++attempt) {
        // The walker first: it says a writer's lock as every reader does, and mends an
        // interrupted save, which it can only while no lock of ours is on the file.
        {
            JPEG2000_Manage walker;
            if (auto jp2 = openJp2File(walker, path); !jp2) {
                last_error_ = jp2.error();
                return false;
            }
        }
        auto held = HeldFile::open(path);
        if (!held) {
            last_error_ = held.error();
            return false;
        }
        ReadLock lock(**held);
        if (!lock.status()) {
            last_error_ = lock.status().error();
            return false;
        }
        // The codestream is read before any state changes, so a damaged file leaves the
        // decoder as it was, with OpenJPEG's message.
        auto reader = std::make_unique<Jp2Reader>((*held)->fd(), path);
        auto info = reader->info();
        if (!info) {
            last_error_ = info.error();
            return false;
        }
        std::vector<std::string> warnings;
        bool plain = false;
        auto head = readHeaderRecordHead(path, 1, &warnings, &plain);
        bool whole = head && head->whole;
        std::optional<JPEG2000_SEGY> record;
        if (head && (whole || head->holds({scaleFields}))) {
            record = std::move(head->record);
        } else if (head) {
            // A document with its scale after the trace headers (never one of ours).
            auto all = readHeaderRecord(path);
            if (all) record = std::move(*all), whole = true;
            else head = Result<HeaderRecordHead>::failure(all.error());
        }
        if (!(*held)->unchanged()) {
            if (attempt < 3) continue;
            last_error_ = path + ": the file keeps changing while it is opened";
            return false;
        }

        file_ = std::move(*held);
        reader_ = std::move(reader);
        read_everything_ = false;
        holdingLock_ = false;
        valid_ordovik_ = true;
        ordovik_file_name_ = path;
        ordovik_hdr = std::move(record);
        header_record_error_ = head ? std::string() : head.error();
        header_record_damaged_ = !head && !plain;
        header_warnings_ = std::move(warnings);
        header_record_whole_ = whole;
        const AmplitudeScale scale = amplitudeScale(ordovik_hdr ? &*ordovik_hdr : nullptr);
        scale_ = scale.scale;
        scale_warning_ = scale.warning.empty() ? std::string() : path + ": " + scale.warning;

        number_of_dwt_levels_ = info->minDwtLevels;
        sign_ = info->isSigned ? 1 : 0;
        precision_ = info->precision;
        src_width_ = info->component.width;
        src_height_ = info->component.height;
        src_x_origin_ = info->component.x;
        src_y_origin_ = info->component.y;
        break;
    }

    // The overview's longer side near 1000 samples; deliberately not limited to the levels.
    const double r = std::max(src_width_, src_height_) / 1000.0;
    discard_levels_ = r < 1 ? 0 : static_cast<std::int32_t>(std::ceil(std::log2(r)));

    max_layers_ = 0;
    x0_ = src_x_origin_;
    y0_ = src_y_origin_;
    x1_ = x0_ + src_width_;
    y1_ = y0_ + src_height_;
    setROI();
    last_error_.clear();
    return true;
}

namespace {

std::string shortest(double v) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    return std::string(text, end);
}

}  // namespace

ordovik::AmplitudeScale ordovik::amplitudeScale(const JPEG2000_SEGY* header) {
    if (!header || !header->FileInfo || !header->FileInfo->jpeg2000_compression_parameters)
        return {};
    const auto& cp = *header->FileInfo->jpeg2000_compression_parameters;
    const int b = cp.number_of_significant_bits_in_input_stream;
    const double g = cp.transform_gain;
    const double scale = (std::ldexp(1.0, b - 1) - 1) * 2 / g;
    // Amplitudes are single precision: a scale that is not a normal float gives infinities,
    // NaN or zeros (a gain of 4.9e-324 or 1e308 as much as one of 0 or NaN).
    if (b > 0 && std::isnormal(static_cast<float>(scale)) && scale > 0) return {float(scale), {}};
    return {255, "transform_gain " + shortest(g) + " with " + std::to_string(b) +
                     " significant bits gives no usable amplitude scale (" + shortest(scale) +
                     "); amplitudes are scaled by 255 instead"};
}

Result<JPEG2000_SEGY> ordovik::get_sxml_header() const {
    if (!valid_ordovik_) return Result<JPEG2000_SEGY>::failure("no file is open");
    return readHeaderRecord(ordovik_file_name_);
}

Status ordovik::fileUnchanged() const {
    if (!file_) return Status::failure("no file is open");
    return file_->unchanged();
}

void ordovik::acceptFile() {
    if (!file_) return;
    // A rewrite renames a new file over the path: that one is held from now on, when it holds
    // the same image.
    if (auto held = HeldFile::open(ordovik_file_name_);
        held && !holdingLock_ && (*held)->fd() >= 0) {
        auto reader = std::make_unique<Jp2Reader>((*held)->fd(), ordovik_file_name_);
        ReadLock lock(**held);
        auto info = lock.status() ? reader->info() : Result<Jp2Info>::failure("");
        if (info && info->component.width == src_width_ && info->component.height == src_height_) {
            reader_ = std::move(reader);
            read_everything_ = false;
            file_ = std::move(*held);
            return;
        }
    }
    file_->accept();
    // The boxes before the codestream may have changed size: where it lies is read again.
    if (reader_) reader_->forget();
}

Status ordovik::holdLock(bool on) {
    if (!file_) return Status::failure("no file is open");
    if (on == holdingLock_) return {};
    if (on) {
        if (auto locked = file_->lockShared(); !locked) return locked;
    } else {
        file_->unlock();
    }
    holdingLock_ = on;
    return {};
}

Result<std::unique_ptr<ordovik>> ordovik::twin() const {
    using R = Result<std::unique_ptr<ordovik>>;
    if (!valid_ordovik_) return R::failure("no file is open");
    auto held = file_->reopen();
    if (!held) return R::failure(held.error());
    auto t = std::make_unique<ordovik>();
    static_cast<detail::DecoderState&>(*t) = *this;
    t->roi = roi;
    t->reader_ = std::make_unique<Jp2Reader>((*held)->fd(), ordovik_file_name_, *reader_);
    t->reader_->setReadEverything(read_everything_);
    t->file_ = std::move(*held);
    return t;
}

const Jp2Reader::LastDecode& ordovik::lastDecode() const {
    static const Jp2Reader::LastDecode none;
    return reader_ ? reader_->lastDecode() : none;
}

void ordovik::setReadEverything(bool on) {
    read_everything_ = on;
    if (reader_) reader_->setReadEverything(on);
}

void ordovik::setROI() { roi = {x0_, y0_, std::abs(x1_ - x0_), std::abs(y1_ - y0_)}; }

void ordovik::discard_levels(std::int32_t value) {
    discard_levels_ = std::clamp(value, 0, number_of_dwt_levels_);
}

Result<WindowSamples> ordovik::get_current_window_data() {
    if (!valid_ordovik_) return Result<WindowSamples>::failure("no file is open");
    std::vector<float> buffer;
    // The level chosen on open may exceed the levels the file has; the library cannot discard
    // more than those, so the decode stops at the coarsest level there is.
    const int discard = std::min(discard_levels_, number_of_dwt_levels_);
    ReadLock lock(*file_);
    if (!lock.status()) {
        last_error_ = lock.status().error();
        return Result<WindowSamples>::failure(last_error_);
    }
    auto region = reader_->decodeNormalised(roi, discard, buffer, memory_limit_, threads_);
    if (!region) {
        last_error_ = region.error();
        return Result<WindowSamples>::failure(region.error());
    }
    roi = *region;

    maxvalue_ = scale_;

    WindowSamples window;
    window.width = region->width;
    window.height = region->height;
    window.values = std::move(buffer);
    const double m = maxvalue_;
    const float shift = sign_ ? 0.5f : 0.0f;
    float lo = 0, hi = 0;
    for (std::size_t i = 0; i < window.values.size(); ++i) {
        const float v = static_cast<float>((window.values[i] - shift) * m);
        window.values[i] = v;
        if (i == 0) lo = hi = v;
        else if (v < lo) lo = v;
        else if (v > hi) hi = v;
    }
    if (!window.values.empty()) xmin = lo, xmax = hi;
    return window;
}

std::uint8_t ordovik::greyIndex(float v, float lo, float hi, bool isSigned) {
    double index;
    if (isSigned) {
        // Zero and negative amplitudes are white; a window without positive amplitude is white.
        if (v < 0 || !(hi > 0)) return 255;
        index = std::nearbyint((static_cast<double>(hi) - 2.0 * v) * 255.0 / hi);
    } else {
        if (!(hi > lo)) return 128;  // every sample equal: mid-grey
        index = std::nearbyint((static_cast<double>(v) - lo) *
                               (255.0 / (static_cast<double>(hi) - lo)));
    }
    // Amplitudes are finite by construction; should one not be, it has no grey and no
    // conversion to an integer may see it.
    if (std::isnan(index)) return isSigned ? 255 : 128;
    return static_cast<std::uint8_t>(std::clamp(index, 0.0, 255.0));
}

Result<GreyBitmap> ordovik::bitmap() {
    auto window = get_current_window_data();
    if (!window) return Result<GreyBitmap>::failure(window.error());
    if (window->empty()) return GreyBitmap();
    GreyBitmap bm(window->width, window->height);
    const bool isSigned = sign_ != 0;
    for (int y = 0; y < window->height; ++y) {
        std::uint8_t* row = bm.row(y);
        const float* v = window->values.data() + static_cast<std::size_t>(y) * window->width;
        for (int x = 0; x < window->width; ++x) row[x] = greyIndex(v[x], xmin, xmax, isSigned);
    }
    return bm;
}

GreyBitmap ordovik::get_bitmap(const Bitmap32View& bmIn) {
    GreyBitmap bm(bmIn.width, bmIn.height);
    if (!bmIn.bits) return bm;
    for (int y = 0; y < bm.height; ++y) {
        const std::uint8_t* in = bmIn.bits + static_cast<std::size_t>(y) * bmIn.stride;
        std::uint8_t* out = bm.row(y);
        for (int x = 0; x < bm.width; ++x) out[x] = in[4 * x];
    }
    return bm;
}

}  // namespace ov
