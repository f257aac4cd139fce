#pragma once
// What the OpenJPEG adapter and the encoder both need around a codec: owning handles and the
// capture of its messages.
#include <openjpeg.h>

#include <memory>
#include <string>

namespace ov {

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

// The codec's errors are joined into `message` ("; " between them, bounded in length) for
// the failure we report; its warnings and progress notes are dropped. `message` must outlive
// the codec.
void captureCodecErrors(opj_codec_t* codec, std::string& message);

}  // namespace ov
