#pragma once

#include <filesystem>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <ozr/foundation/OZRLogFile.h>
#include <qelcore/utility/Unicode.h>

#include "FileBytes.h"
#include "TempHome.h"

// Helpers shared by the encoding-log suites: paths as the file system names
// them, and the byte layout of records checked on raw file bytes.
namespace ozr::testing::logfile {

using OZR::foundation::LogFile;
using OZR::foundation::UString;

inline const std::string kByteOrderMark = "\xFF\xFE";

inline std::filesystem::path ToPath(const UString& path) {
  return std::filesystem::path(std::string(qelcore::utility::UTF16ToUTF8(path)));
}

inline UString ToUString(const std::filesystem::path& path) { return qelcore::utility::UTF8ToUTF16(path.string()); }

// The UTF-16LE bytes of ASCII or UTF-16 text.
inline std::string Bytes(std::u16string_view text) { return Utf16LeBytes(text); }

// The bytes of a record: CR LF, then the text.
inline std::string RecordBytes(std::u16string_view text) { return Bytes(u"\r\n") + Bytes(text); }

// One piece of the expected layout of a log file: literal bytes, a time stamp
// of the classic shape, or the whole header record (CR LF, "Log File
// Created: ", a time stamp, CR LF and 42 hyphens).
struct Piece {
  enum Kind { kBytes, kTimeStamp, kHeader };
  Kind kind = kBytes;
  std::string bytes;
};
inline Piece Raw(std::string bytes) { return {Piece::kBytes, std::move(bytes)}; }
inline Piece Text(std::u16string_view text) { return Raw(Bytes(text)); }
inline Piece Record(std::u16string_view text) { return Raw(RecordBytes(text)); }
inline const Piece kTimeStamp{Piece::kTimeStamp, {}};
inline const Piece kHeader{Piece::kHeader, {}};

// Whether `bytes` are exactly the pieces of `layout`, one after another.
inline ::testing::AssertionResult HasLayout(const std::string& bytes, const std::vector<Piece>& layout) {
  static const std::regex timeStampShape(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d [AP]M)");
  constexpr std::size_t kTimeStampUnits = 22;
  std::vector<Piece> expanded;
  for (const Piece& piece : layout) {
    if (piece.kind == Piece::kHeader) {
      expanded.insert(expanded.end(),
                      {Record(u"Log File Created: "), kTimeStamp, Text(u"\r\n" + std::u16string(42, u'-'))});
    } else {
      expanded.push_back(piece);
    }
  }
  std::size_t offset = 0;
  for (const Piece& piece : expanded) {
    if (piece.kind == Piece::kBytes) {
      if (bytes.compare(offset, piece.bytes.size(), piece.bytes) != 0)
        return ::testing::AssertionFailure() << "bytes differ from byte " << offset;
      offset += piece.bytes.size();
      continue;
    }
    if (offset + 2 * kTimeStampUnits > bytes.size())
      return ::testing::AssertionFailure() << "file ends inside the time stamp at byte " << offset;
    std::string stamp;
    for (std::size_t i = 0; i < kTimeStampUnits; ++i) {
      if (bytes[offset + 2 * i + 1] != '\0')
        return ::testing::AssertionFailure() << "time stamp at byte " << offset << " is not ASCII";
      stamp.push_back(bytes[offset + 2 * i]);
    }
    if (!std::regex_match(stamp, timeStampShape))
      return ::testing::AssertionFailure() << "\"" << stamp << "\" at byte " << offset << " is no time stamp";
    offset += 2 * kTimeStampUnits;
  }
  if (offset != bytes.size())
    return ::testing::AssertionFailure() << (bytes.size() - offset) << " bytes beyond the expected end";
  return ::testing::AssertionSuccess();
}

// The texts of the records of a log file, after its byte-order mark if it has
// one; a header counts as two (its lines).
inline std::vector<std::u16string> SplitRecords(const std::string& bytes) {
  std::u16string text;
  for (std::size_t i = bytes.starts_with(kByteOrderMark) ? 2 : 0; i + 1 < bytes.size(); i += 2)
    text.push_back(
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  std::vector<std::u16string> records;
  std::size_t start = 0;
  while ((start = text.find(u"\r\n", start)) != std::u16string::npos) {
    start += 2;
    const std::size_t end = text.find(u"\r\n", start);
    records.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
  }
  return records;
}

// A fresh HOME whose preferences folder holds no logs yet.
class LogFileTest : public TempHomeTest {
 protected:
  void TearDown() override { LogFile::Terminate(); }

  // Where the two logs are by default (no client identity is set).
  std::filesystem::path LogPath() const { return home() / ".config" / "OZREncodingLog.txt"; }
  std::filesystem::path ErrorLogPath() const { return home() / ".config" / "OZREncodingErrorLog.txt"; }
};

}  // namespace ozr::testing::logfile
