#pragma once

#include <qelcore/UString.h>

namespace Kiln {

// What an ingest preset does with incoming media: copy it, transcode it, and
// apply a metadata template and a rename preset. A plain value that a preset
// hands out by copy; the field order is part of the encoder host's interface.
struct IngestSettings {
  bool copyEnabled = false;
  qelcore::UString copyDestination{};
  bool transcodeEnabled = false;
  qelcore::UString transcodeDestination{};
  // The encoding preset and output format used for transcoding.
  qelcore::UString presetName{};
  qelcore::UString formatName{};
  bool renameEnabled = false;
  // Full path of the metadata template file; empty when none is chosen.
  qelcore::UString metadataPresetPath{};
  bool metadataEnabled = false;
  // Full path of the rename preset file; empty when none is chosen.
  qelcore::UString renamePresetPath{};

  friend bool operator==(const IngestSettings&, const IngestSettings&) = default;
};

}  // namespace Kiln
