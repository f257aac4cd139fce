/*
 * Sends a codec's OpenJPEG error messages into a caller's string and discards its warnings and
 * information messages.
 */
#include "image/openjpeg_handles.h"

namespace ov {

namespace {

void collectMessage(const char* msg, void* client) {
    auto* out = static_cast<std::string*>(client);
    std::string m = msg ? msg : "";
    while (!m.empty() && (m.back() == '\n' || m.back() == '\r')) m.pop_back();
    // Trailing line breaks are stripped, and once the string passes 4000 characters further
    // messages are dropped.
    if (m.empty() || out->size() > 4000) return;
    if (!out->empty()) *out += "; ";
    *out += m;
}

void ignoreMessage(const char*, void*) {}

}  // namespace

void captureCodecErrors(opj_codec_t* codec, std::string& message) {
    opj_set_error_handler(codec, collectMessage, &message);
    opj_set_warning_handler(codec, ignoreMessage, nullptr);
    opj_set_info_handler(codec, ignoreMessage, nullptr);
}

}  // namespace ov
