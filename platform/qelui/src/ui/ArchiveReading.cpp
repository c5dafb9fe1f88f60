/*
 * Reads typed values from one property list of a node archive. The readers first ask TypeOf
 * whether the key exists, so that absence can yield a default, and then try the typed getter; a
 * mismatch ends in Fail, which throws with the place given to the constructor. Name is the
 * exception: its key is required.
 */
#include "ArchiveReading.h"

#include <qelcore/Error.h>

namespace qelui::ui::archive {

using qelcore::proplist::ValueType;

// Keeps a reference to list, so the list must outlive the reader.
ListReader::ListReader(const qelcore::proplist::PropList& list, std::string where)
    : list_(list), where_(std::move(where)) {}

void ListReader::Fail(const std::string& key, const std::string& problem) const {
  throw qelcore::Error("node archive: " + where_ + ", key \"" + key + "\": " + problem);
}

float ListReader::Float(const std::string& key, float fallback) const {
  const auto type = list_.TypeOf(key);
  if (!type) return fallback;
  // Three numeric types are accepted, so an archive may store 11 as a double, an int or an
  // unsigned int.
  if (double value; list_.GetDouble(key, value)) return static_cast<float>(value);
  if (int value; list_.GetInt(key, value)) return static_cast<float>(value);
  if (unsigned int value; list_.GetUInt(key, value)) return static_cast<float>(value);
  Fail(key, "not a number");
}

bool ListReader::Bool(const std::string& key, bool fallback) const {
  if (!list_.TypeOf(key)) return fallback;
  bool value;
  if (!list_.GetBool(key, value)) Fail(key, "not a bool");
  return value;
}

int ListReader::Choice(const std::string& key, int fallback, int last) const {
  if (!list_.TypeOf(key)) return fallback;
  int value = -1;
  unsigned int unsignedValue = 0;
  // The bound is checked before the cast, so a number too large for int cannot wrap into a valid
  // choice. last must not be negative.
  if (!list_.GetInt(key, value) && list_.GetUInt(key, unsignedValue) && unsignedValue <= static_cast<unsigned>(last)) {
    value = static_cast<int>(unsignedValue);
  }
  if (value < 0 || value > last) Fail(key, "not a choice from 0 to " + std::to_string(last));
  return value;
}

qelcore::UString ListReader::Text(const std::string& key) const {
  qelcore::UString value;
  if (list_.TypeOf(key) && !list_.GetString(key, value)) Fail(key, "not a ustring");
  return value;
}

std::string ListReader::Name(const std::string& key) const {
  qelcore::UTF8String value;
  if (!list_.GetUTF8String(key, value)) Fail(key, list_.TypeOf(key) ? "not a string" : "missing");
  return std::string(value);
}

const qelcore::proplist::PropList* ListReader::List(const std::string& key) const {
  if (!list_.TypeOf(key)) return nullptr;
  const qelcore::proplist::PropList* child = list_.FindPropList(key);
  if (!child) Fail(key, "not a list");
  return child;
}

}  // namespace qelui::ui::archive
