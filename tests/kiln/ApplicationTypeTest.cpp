/*
 * Checks that the application type starts as the standalone encoder and that readers get back
 * whatever was set last. The value is shared by the whole process, so the fixture saves and
 * restores it.
 */
#include <KTZ/ApplicationType.h>

#include <gtest/gtest.h>

namespace {

// The type is the process's: each test puts back the one it found.
class ApplicationTypeTest : public ::testing::Test {
 protected:
  void SetUp() override { found_ = KTZ::GetApplicationType(); }
  void TearDown() override { KTZ::SetApplicationType(found_); }

 private:
  KTZ::ApplicationType found_ = KTZ::ApplicationType::kStandaloneEncoder;
};

TEST_F(ApplicationTypeTest, DefaultIsTheStandaloneEncoderNotTheSuiteHost) {
  EXPECT_EQ(KTZ::GetApplicationType(), KTZ::ApplicationType::kStandaloneEncoder);
  EXPECT_NE(static_cast<int>(KTZ::GetApplicationType()), 8);
}

TEST_F(ApplicationTypeTest, HostSetsAnyTypeAndReadersSeeIt) {
  // Even -1 has to come back unchanged: the setter neither clamps nor refuses a value.
  for (int value : {8, 3, 0, -1}) {
    SCOPED_TRACE(value);
    KTZ::SetApplicationType(static_cast<KTZ::ApplicationType>(value));
    EXPECT_EQ(static_cast<int>(KTZ::GetApplicationType()), value);
  }
}

}  // namespace
