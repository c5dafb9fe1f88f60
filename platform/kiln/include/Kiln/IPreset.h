#pragma once

#include <TRN/InterfaceRef.h>
#include <TRN/RefCounted.h>
#include <qelcore/UString.h>

#include <Kiln/Export.h>
#include <Kiln/FourCharCode.h>
#include <Kiln/IParamGroup.h>
#include <Kiln/IngestSettings.h>

namespace Kiln {

// An encoder preset, reached through TRN::InterfaceRef. The order of the
// virtual slots (AddRef, Release, then the operations below as declared) is
// part of the encoder host's interface: callers built against it depend on it.
// Which threads may call a preset is the implementation's to say.
class KILN_API IPreset : public TRN::IRefCounted {
 public:
  // The preset's name; `forDisplay` asks for the name as the user sees it.
  virtual qelcore::UString GetPresetName(bool forDisplay) = 0;
  // The four-character code of the exporter file type ("QHVC").
  virtual FourCharCode GetFileType() = 0;
  // The preset's parameters; an empty reference when it has none.
  virtual TRN::InterfaceRef<IParamGroup> GetParamGroup() = 0;
  // True when output names never carry this preset's name (ingest presets).
  virtual bool SuppressesPresetNameSuffix() = 0;
  virtual IngestSettings GetIngestSettings() = 0;
  // True when the preset transcodes with encode settings of its own.
  virtual bool HasEncodeSettings() = 0;

 protected:
  ~IPreset() = default;
};

}  // namespace Kiln
