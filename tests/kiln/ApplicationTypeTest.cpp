#include <KTZ/ApplicationType.h>

#include <gtest/gtest.h>

namespace {

TEST(ApplicationTypeTest, DefaultIsTheStandaloneEncoderNotTheSuiteHost) {
  EXPECT_EQ(KTZ::GetApplicationType(), KTZ::ApplicationType::kStandaloneEncoder);
  EXPECT_NE(static_cast<int>(KTZ::GetApplicationType()), 8);
}

TEST(ApplicationTypeTest, HostSetsAnyTypeAndReadersSeeIt) {
  for (int value : {8, 3, 0, -1}) {
    SCOPED_TRACE(value);
    KTZ::SetApplicationType(static_cast<KTZ::ApplicationType>(value));
    EXPECT_EQ(static_cast<int>(KTZ::GetApplicationType()), value);
  }
}

}  // namespace
