#include "LibraryErrorLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

namespace ozrin::media {
namespace {

thread_local LibraryErrorLog* current = nullptr;

// The libraries' picture size check logs as "IMGUTILS": "Picture size
// 60000x60000 is invalid".
void OnLibraryLog(void* context, int level, const char* format, va_list arguments) {
  if (current && context && level <= AV_LOG_ERROR) {
    // A logging context starts with its class (the libraries' convention).
    const AVClass* type = *static_cast<const AVClass* const*>(context);
    if (type && type->class_name && std::strcmp(type->class_name, "IMGUTILS") == 0) {
      char text[256];
      va_list copy;
      va_copy(copy, arguments);
      std::vsnprintf(text, sizeof text, format, copy);
      va_end(copy);
      unsigned width = 0;
      unsigned height = 0;
      if (std::sscanf(text, "Picture size %ux%u", &width, &height) == 2)
        LibraryErrorLog::NoteRefusedFrameSize({width, height});
    }
  }
  av_log_default_callback(context, level, format, arguments);
}

// Installed while the program loads, before any thread of it can be in the
// libraries' log.
[[maybe_unused]] const bool installed = [] {
  av_log_set_callback(&OnLibraryLog);
  return true;
}();

}  // namespace

LibraryErrorLog::LibraryErrorLog() : outer_(current) { current = this; }

LibraryErrorLog::~LibraryErrorLog() { current = outer_; }

void LibraryErrorLog::NoteRefusedFrameSize(const FrameSizeRefusal& size) {
  if (current) current->refused_ = size;
}

}  // namespace ozrin::media
