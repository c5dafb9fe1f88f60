#include "PrefsTestSupport.h"

#include <FileBytes.h>
#include <qelcore/debug/Trace.h>
#include <qelcore/proplist/PropListXML.h>
#include <qelcore/utility/Unicode.h>

namespace ozr::testing {

std::string PropListBytes(const qelcore::proplist::PropList& list) {
  return qelcore::proplist::utils::WritePropList(list);
}

void WritePropListFile(const std::filesystem::path& path, const qelcore::proplist::PropList& list) {
  std::filesystem::create_directories(path.parent_path());
  WriteFileBytes(path, PropListBytes(list));
}

qelcore::proplist::PropList ReadPropListFile(const std::filesystem::path& path) {
  qelcore::proplist::PropList list;
  try {
    qelcore::proplist::utils::LoadPropList(qelcore::utility::UTF8ToUTF16(path.string()), list, 0);
  } catch (const std::exception& error) {
    ADD_FAILURE() << "cannot read " << path << ": " << error.what();
  }
  return list;
}

qelcore::proplist::PropList AccountsFor(const qelcore::UString& user) {
  qelcore::proplist::PropList accounts;
  qelcore::proplist::PropList* account = accounts.AddPropList("VQDataListKey");
  account->SetString("CurrentVQUserKey", user);
  account->SetString("VQUserLastLoginKey", u"2017-06-01");
  return accounts;
}

TraceCapture::TraceCapture(std::string_view category) {
  qelcore::debug::SetTraceLevel(category, 1);
  qelcore::debug::SetTraceSink([this](std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  });
}

TraceCapture::~TraceCapture() { qelcore::debug::SetTraceSink({}); }

std::vector<std::string> TraceCapture::Lines() {
  std::lock_guard lock(mutex_);
  return lines_;
}

}  // namespace ozr::testing
