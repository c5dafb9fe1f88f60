/*
 * Turns keys of the form $$$/path=text into display text: a translation stored under the path
 * wins, and otherwise the text after the equals sign is used. Lookups share a reader lock, while
 * changes to the table take the writer lock.
 */
#include <qelcore/config/Localizer.h>

#include <utility>
#include <vector>

#include <qelcore/Error.h>
#include <qelcore/utility/Unicode.h>

namespace qelcore::config {
namespace {

constexpr std::string_view kKeyPrefix = "$$$/";

// Undoes the escapes of a table line's text: "\n" a line feed, "\\" a
// backslash; any other backslash stands for itself.
std::string Unescape(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Pairs are consumed from left to right, so an escaped backslash followed by "n" gives a
    // backslash and an "n", not a line feed.
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      result.push_back(text[++i] == 'n' ? '\n' : '\\');
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

}  // namespace

Localizer& Localizer::Get() {
  // Never destroyed, so that code running at exit may still localise.
  static Localizer* const localizer = new Localizer();
  return *localizer;
}

Localizer::Localizer() = default;
Localizer::~Localizer() = default;

UString Localizer::Localize(std::string_view key) const {
  // A key without the prefix is itself the text, so the table is not consulted.
  if (!key.starts_with(kKeyPrefix)) return utility::UTF8ToUTF16(key);
  const std::size_t equals = key.find('=');
  // The path keeps its prefix: "$$$/menu/open=Open" is looked up as "$$$/menu/open" and falls back
  // to "Open". Without an equals sign, the whole key is the path.
  const std::string_view path = key.substr(0, equals);
  {
    threads::ReaderLock lock(mutex_);
    if (const auto found = translations_.find(path); found != translations_.end()) return found->second;
  }
  return utility::UTF8ToUTF16(equals == std::string_view::npos ? key : key.substr(equals + 1));
}

void Localizer::AddTranslation(std::string_view path, UString text) {
  threads::WriterLock lock(mutex_);
  translations_.insert_or_assign(std::string(path), std::move(text));
}

void Localizer::LoadTranslations(std::string_view table) {
  std::vector<std::pair<std::string, UString>> parsed;
  std::size_t lineNumber = 0;
  while (!table.empty()) {
    ++lineNumber;
    const std::size_t end = table.find('\n');
    std::string_view line = table.substr(0, end);
    // The last line may lack a line feed; npos + 1 would wrap to 0, remove nothing and loop
    // forever.
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.starts_with('#')) continue;

    const std::size_t equals = line.find('=');
    if (!line.starts_with(kKeyPrefix) || equals == std::string_view::npos)
      throw Error("translation table line " + std::to_string(lineNumber) + " is not of the form $$$/path=text");
    parsed.emplace_back(std::string(line.substr(0, equals)),
                        utility::UTF8ToUTF16(Unescape(line.substr(equals + 1)), utility::IllFormed::kThrow));
  }
  // The lock is taken only after every line has parsed, so a bad line throws with the stored
  // translations unchanged. When a path occurs twice, the later line wins.
  threads::WriterLock lock(mutex_);
  for (auto& [path, text] : parsed) translations_.insert_or_assign(std::move(path), std::move(text));
}

void Localizer::ClearTranslations() {
  threads::WriterLock lock(mutex_);
  translations_.clear();
}

}  // namespace qelcore::config
