#pragma once

#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace ozrin::media {

// What a stream says of itself for people choosing among its kind: its
// "language" (as the container records it: "eng", "fre") and its "title"
// ("Commentary"), each empty when it has none. A plain value.
struct TrackLabel {
  std::string language;
  std::string title;
};

// The label `stream` carries in its metadata.
inline TrackLabel LabelOf(const AVStream& stream) {
  const AVDictionaryEntry* language = av_dict_get(stream.metadata, "language", nullptr, 0);
  const AVDictionaryEntry* title = av_dict_get(stream.metadata, "title", nullptr, 0);
  return {language ? language->value : "", title ? title->value : ""};
}

// Records `label` in the metadata of `stream`, which is being written. The
// title goes in as the "title" and as the "handler_name" too: the MP4 and MOV
// writers record the first as the track's name and the second as the name
// of its handler, which is the one that readers of those files show (and the
// one the media libraries read back).
inline void SetLabel(AVStream& stream, const TrackLabel& label) {
  if (!label.language.empty()) av_dict_set(&stream.metadata, "language", label.language.c_str(), 0);
  if (!label.title.empty()) {
    av_dict_set(&stream.metadata, "title", label.title.c_str(), 0);
    av_dict_set(&stream.metadata, "handler_name", label.title.c_str(), 0);
  }
}

}  // namespace ozrin::media
