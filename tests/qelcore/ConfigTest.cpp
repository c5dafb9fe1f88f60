#include <qelcore/config/Config.h>
#include <qelcore/utility/Unicode.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace qelcore::config {
namespace {

TEST(ConfigTest, EachValueIsEmptyUntilSetAndKeptApart) {
  using Setter = void (*)(const UString&);
  using Getter = UString (*)();
  struct Field {
    const char* name;
    Setter set;
    Getter get;
  } const fields[] = {
      {"client name", SetClientName, GetApplicationName},
      {"client version", SetClientVersion, GetClientVersion},
      {"internal version", SetClientInternalVersion, GetClientInternalVersion},
      {"company name", SetCompanyName, GetCompanyName},
      {"build number", SetClientBuildNumber, GetClientBuildNumber},
      {"patch number", SetClientPatchNumber, GetClientPatchNumber},
  };
  // Empty until set: checked in a process of its own (this program started
  // again for this test only), since other tests of this process set values.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string set;
        for (const Field& field : fields)
          if (!field.get().empty()) set += std::string(" ") + field.name;
        if (!GetSuiteClientVersion_NumberOnly().empty()) set += " suite version";
        std::fprintf(stderr, "set:%s\n", set.empty() ? " none" : set.c_str());
        std::exit(set.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "set: none");

  for (const Field& field : fields) field.set(utility::UTF8ToUTF16(field.name));
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(field.get(), utility::UTF8ToUTF16(field.name));
  }
  EXPECT_EQ(GetSuiteClientVersion_NumberOnly(), u"internal version");

  SetCompanyName(u"Velmora");
  EXPECT_EQ(GetCompanyName(), u"Velmora");
  EXPECT_EQ(GetApplicationName(), u"client name");
}

TEST(ConfigTest, ConcurrentReadersSeeWholeValues) {
  const std::vector<UString> values = {u"Ozrin", u"a much longer client name that needs its own storage block"};
  std::vector<std::thread> threads;
  for (const UString& value : values) {
    threads.emplace_back([&value] {
      for (int i = 0; i < 2000; ++i) SetClientName(value);
    });
  }
  std::set<UString> seen;
  threads.emplace_back([&] {
    for (int i = 0; i < 4000; ++i) {
      const UString name = GetApplicationName();
      if (!name.empty()) seen.insert(name);
    }
  });
  for (std::thread& thread : threads) thread.join();
  for (const UString& name : seen) EXPECT_TRUE(name == values[0] || name == values[1]);
  EXPECT_TRUE(GetApplicationName() == values[0] || GetApplicationName() == values[1]);
}

}  // namespace
}  // namespace qelcore::config
