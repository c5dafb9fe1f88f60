// What ozrin-batch shows of a batch, and where: the choice of display, the
// share of the whole batch and the time left, and the job relayed to the
// dialog with them.

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <TRN/Listener.h>
#include <TRN/OperationMessages.h>
#include <TRN/StationUtils.h>

#include "../../tests/foundation/ScriptedOperation.h"
#include "batch/BatchProgress.h"
#include "batch/BatchShownJob.h"
#include "batch/DialogDisplay.h"
#include "batch/EscapedName.h"
#include "batch/SizeText.h"
#include "host/HostText.h"

namespace {

using namespace std::chrono_literals;
using ozrin::BatchOptions;
using ozrin::BatchProgress;
using ozrin::DialogDisplay;

TEST(DialogDisplayTest, AutoTakesTheWindowThenTheTerminalThenNone) {
  const struct {
    BatchOptions::Ui asked;
    ozrin::DisplayFacts facts;
    DialogDisplay chosen;
  } cases[] = {
      {BatchOptions::Ui::kAuto, {true, true, true}, DialogDisplay::kDesktop},
      {BatchOptions::Ui::kAuto, {true, false, true}, DialogDisplay::kTerminal},  // no desktop presenter built
      {BatchOptions::Ui::kAuto, {false, true, true}, DialogDisplay::kTerminal},  // no display
      {BatchOptions::Ui::kAuto, {false, true, false}, DialogDisplay::kNone},
      {BatchOptions::Ui::kAuto, {true, false, false}, DialogDisplay::kNone},
      {BatchOptions::Ui::kDesktop, {false, false, false}, DialogDisplay::kDesktop},  // asked for: tried, and refused
      {BatchOptions::Ui::kTerminal, {true, true, false}, DialogDisplay::kTerminal},
      {BatchOptions::Ui::kNone, {true, true, true}, DialogDisplay::kNone},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &testCase - cases);
    EXPECT_EQ(ozrin::ChooseDialogDisplay(testCase.asked, testCase.facts), testCase.chosen);
  }
}

// The share done is the sources' time encoded over their total duration, for
// one job at a time and several at once alike; a job whose source is not
// opened yet is counted by what is known of the others.
TEST(BatchProgressTest, TheShareDoneIsTheTimeEncodedOverTheSourcesDurations) {
  const auto start = BatchProgress::Clock::now();
  BatchProgress progress({100, 300, 0, 600}, start);
  EXPECT_FLOAT_EQ(progress.Fraction(), 0);
  progress.End(0);  // no duration known yet: each job weighs as much as its source
  EXPECT_FLOAT_EQ(progress.Fraction(), 0.1f);
  // Job 2 opened its 30-second source: 0.1 s a byte; the sizeless job weighs
  // the mean duration known.
  progress.Update(1, 6, 30);
  EXPECT_FLOAT_EQ(progress.Fraction(), (10.0f + 6) / (10 + 30 + 30 + 60));
  // Job 4 at once, 15 s of its 40 done.
  progress.Update(3, 15, 40);
  const float perByte = 70.0f / 900;
  EXPECT_FLOAT_EQ(progress.Fraction(), (100 * perByte + 6 + 15) / (100 * perByte + 30 + 35 + 40));
  progress.Update(1, 45, 30);  // past its end counts as done
  for (const unsigned job : {1u, 2u, 3u}) progress.End(job);
  EXPECT_FLOAT_EQ(progress.Fraction(), 1);

  BatchProgress unsized({0, 0}, start);  // pipes: all alike
  unsized.Update(1, 3, 0);               // a pipe never says its duration
  unsized.End(0);
  EXPECT_FLOAT_EQ(unsized.Fraction(), 0.5f);
}

TEST(BatchProgressTest, TimeLeftOnceItCanBeEstimated) {
  const auto start = BatchProgress::Clock::now();
  const BatchProgress progress({1}, start);
  EXPECT_FALSE(progress.SecondsLeft(0.5f, start + 1s));      // too soon
  EXPECT_FALSE(progress.SecondsLeft(0.005f, start + 100s));  // too little done
  ASSERT_TRUE(progress.SecondsLeft(0.25f, start + 10s));
  EXPECT_NEAR(*progress.SecondsLeft(0.25f, start + 10s), 30, 1e-6);
  EXPECT_NEAR(*progress.SecondsLeft(1, start + 10s), 0, 1e-6);

  EXPECT_EQ(ozrin::DescriptionWithTimeLeft("Encoding clip.mov (2 of 5)", 79.6),
            "Encoding clip.mov (2 of 5), about 00:01:20 left");
  EXPECT_EQ(ozrin::DescriptionWithTimeLeft("Encoding clip.mov (2 of 5)", std::nullopt), "Encoding clip.mov (2 of 5)");
}

// Records the progress and the descriptions broadcast on a station.
class ShownMessages : public TRN::Listener {
 public:
  ~ShownMessages() override { StopListening(); }
  std::vector<float> progress;
  std::vector<std::string> descriptions;
  int completions = 0;

 protected:
  void ReceiveMessage(const TRN::Message& message) override {
    if (const auto* fraction = TRN::MessageCast<TRN::UpdateOperationProgressMessage>(message))
      progress.push_back(fraction->GetFraction());
    if (const auto* text = TRN::MessageCast<TRN::UpdateOperationDescriptionMessage>(message))
      descriptions.push_back(ozrin::Utf8(text->GetDescription()));
    if (TRN::MessageCast<TRN::OperationCompleteMessage>(message)) ++completions;
  }
};

TEST(BatchShownJobTest, RelaysTheJobAsItsShareOfTheBatch) {
  // The batch began 20 seconds ago, so the time left can be told at once; its
  // first job has ended.
  BatchProgress progress({100, 300}, BatchProgress::Clock::now() - 20s);
  progress.End(0);
  ozr::testing::ScriptedOperation* job = nullptr;
  const auto jobReference = ozr::testing::ScriptedOperation::Make(
      "shown-test.job",
      [&progress](ozr::testing::ScriptedOperation& self) {
        self.Describe(u"Encoding b.mov (2 of 2)");
        progress.Update(1, 5, 10);  // as the encoding job does before it reports
        self.Progress(0.5f);
        self.Complete();
      },
      &job);
  const auto station = qelcore::utility::ImmutableString::CreateStatic("shown-test.shown");
  ShownMessages shown;
  TRN::StationUtils::AddListener(station, &shown);
  TRN::InterfaceRef<TRN::IBatchOperation> relay(new ozrin::BatchShownJob(jobReference, station, progress));
  relay->Start();
  relay->Cancel();

  EXPECT_EQ(job->Starts(), 1);
  EXPECT_EQ(job->Cancels(), 1);
  EXPECT_THAT(shown.progress, testing::ElementsAre(0.625f));
  // 25% of the batch in 20 seconds: a minute left. Then job 2's 10-second
  // source is half done: 1/30 s a byte makes job 1 weigh 3.3 s.
  EXPECT_THAT(shown.descriptions, testing::ElementsAre("Encoding b.mov (2 of 2), about 00:01:00 left"));
  EXPECT_EQ(shown.completions, 1);
}

// Sizes in decimal units, one decimal place below 10 of the unit, none from
// 10; a value that rounds to 1000 of its unit moves to the next one.
TEST(SizeTextTest, DecimalUnitsWithOneDecimalPlaceBelowTen) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1.0 kB"},
      {1049, "1.0 kB"},
      {1050, "1.1 kB"},
      {9949, "9.9 kB"},
      {9950, "10 kB"},  // 9.95 rounds to 10: no decimal place
      {999499, "999 kB"},
      {999500, "1.0 MB"},  // not "1000 kB"
      {1000000, "1.0 MB"},
      {2193741, "2.2 MB"},
      {21937410, "22 MB"},
      {999999999, "1.0 GB"},
      {1000000000, "1.0 GB"},
      {4700000000, "4.7 GB"},
      {1000000000000, "1.0 TB"},
      {2000000000000000, "2000 TB"},  // the largest unit
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.bytes);
    EXPECT_EQ(ozrin::SizeText(testCase.bytes), testCase.text);
  }
}

// Names as they are printed: one line of well-formed UTF-8 whatever their
// bytes, each escape spelled one way so the bytes can be read back.
TEST(EscapedNameTest, ControlCharactersBackslashesAndBytesThatAreNotUtf8AreEscaped) {
  const struct {
    std::string name;
    std::string printed;
  } cases[] = {
      {"/srv/clips/take 1.mov", "/srv/clips/take 1.mov"},
      {"", ""},
      {"Süd–Ost 東京 🎬.mov", "Süd–Ost 東京 🎬.mov"},  // well-formed UTF-8 stays
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"C:\\clips\\", "C:\\\\clips\\\\"},
      {"\\n", "\\\\n"},  // a name that reads like an escape stays apart from one
      {std::string("nul\0bell\a", 9), "nul\\x00bell\\x07"},
      {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},                            // a control character outside ASCII
      {"caf\xe9 take\xff", "caf\\xe9 take\\xff"},  // Latin-1
      {"\x80", "\\x80"},                           // a stray continuation byte
      {"cut \xe6\x9d", "cut \\xe6\\x9d"},          // a character cut short
      {"\xe6\x9dx", "\\xe6\\x9dx"},
      {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong "/"
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\xef\xbf\xbf", "\xef\xbf\xbf"},              // U+FFFF is well-formed
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testing::PrintToString(testCase.name));
    EXPECT_EQ(ozrin::EscapedName(testCase.name), testCase.printed);
  }
}

}  // namespace
