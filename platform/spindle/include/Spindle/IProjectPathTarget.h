#pragma once

#include <Spindle/Export.h>
#include <TRN/RefCounted.h>
#include <qelcore/UString.h>

namespace SPN {

// The back end's receiver of the host's current project: the path of the
// project file that relative media paths and project-local caches are
// resolved against. Obtained with ISpindle::GetProjectPathTarget. Safe from
// any thread.
class SPINDLE_API IProjectPathTarget : public TRN::IRefCounted {
 public:
  // Makes `path` the current project path (empty: no project).
  virtual void SetProjectPath(qelcore::UString& path) = 0;
  virtual qelcore::UString GetProjectPath() = 0;

 protected:
  ~IProjectPathTarget() = default;
};

}  // namespace SPN
