#pragma once

#include <map>
#include <string>
#include <string_view>

#include <qelcore/Export.h>
#include <qelcore/UString.h>
#include <qelcore/threads/SharedMutex.h>

namespace qelcore::config {

// Turns localisation keys into user-visible text. A key is "$$$/" path "="
// default text, for example "$$$/OZR/Foundation/Ingest/CopyTo=Copy to ". The
// localiser holds a table of translations by path ("$$$/OZR/...", without the
// "=" and default); a key whose path has a translation yields it, any other
// key its default text. Keys and defaults are UTF-8.
//
// One process-wide instance (Get); lookups and table changes are safe from
// any thread. The table starts empty; the host loads the translations of the
// user's language.
class QELCORE_API Localizer {
 public:
  static Localizer& Get();

  Localizer(const Localizer&) = delete;
  Localizer& operator=(const Localizer&) = delete;

  // The text for `key`: the translation of its path when there is one, else
  // the default text after the first "=". A "$$$/" path without "=" yields
  // its translation or, lacking one, the key itself; text that does not begin
  // with "$$$/" is not a key and comes back unchanged. Ill-formed UTF-8 is
  // replaced by U+FFFD.
  UString Localize(std::string_view key) const;

  // Host side. Adds or replaces the translation of one path ("$$$/...").
  void AddTranslation(std::string_view path, UString text);

  // Adds the translations of a table in UTF-8 text: one "$$$/path=text" per
  // line (LF or CR LF), where "\n" in the text stands for a line feed and
  // "\\" for a backslash; empty lines and lines starting with "#" are skipped.
  // A line of another form raises qelcore::Error naming its line number, and
  // ill-formed UTF-8 utility::EncodingError; the table is then unchanged.
  void LoadTranslations(std::string_view table);

  // Forgets every translation (for example before loading another language).
  void ClearTranslations();

 private:
  Localizer();
  ~Localizer();

  mutable threads::SharedMutex mutex_;
  std::map<std::string, UString, std::less<>> translations_ QEL_GUARDED_BY(mutex_);  // by path
};

}  // namespace qelcore::config
