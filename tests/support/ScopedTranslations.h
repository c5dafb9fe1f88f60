#pragma once

#include <qelcore/config/Localizer.h>

namespace ozr::testing {

// The localiser's table is the process's and starts empty: a test that adds
// translations holds one of these while it does, and at its end every
// translation is forgotten, so the tests after it see the default texts.
class ScopedTranslations {
 public:
  ScopedTranslations() = default;
  ~ScopedTranslations() { qelcore::config::Localizer::Get().ClearTranslations(); }
  ScopedTranslations(const ScopedTranslations&) = delete;
  ScopedTranslations& operator=(const ScopedTranslations&) = delete;
};

}  // namespace ozr::testing
