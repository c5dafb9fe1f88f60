#pragma once

#include <string>

#include <qelcore/UString.h>
#include <qelcore/proplist/PropList.h>

namespace qelui::ui::archive {

// Typed reads from one list of a node archive: a missing key gives the
// fallback, a key of the wrong type throws qelcore::Error naming where it
// was ("settings" of node "UI_ProgressBar", key "total").
class ListReader {
 public:
  ListReader(const qelcore::proplist::PropList& list, std::string where);

  float Float(const std::string& key, float fallback) const;
  bool Bool(const std::string& key, bool fallback) const;
  int Choice(const std::string& key, int fallback, int last) const;
  qelcore::UString Text(const std::string& key) const;
  std::string Name(const std::string& key) const;
  // The child list under key; null when absent.
  const qelcore::proplist::PropList* List(const std::string& key) const;

  [[noreturn]] void Fail(const std::string& key, const std::string& problem) const;

 private:
  const qelcore::proplist::PropList& list_;
  const std::string where_;
};

}  // namespace qelui::ui::archive
