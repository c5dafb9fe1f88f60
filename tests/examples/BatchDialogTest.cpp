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

// A job's own pace, from the time it began (its first report) to its latest
// report: nothing until a second has passed, no frame rate without frames.
TEST(BatchProgressTest, AJobsPaceIsItsSourceTimeAndFramesOverItsOwnTime) {
  const auto start = BatchProgress::Clock::now();
  BatchProgress progress({100, 100}, start);
  EXPECT_FLOAT_EQ(progress.JobPace(0).fraction, -1);
  progress.Update(0, 0, 40, 0, start + 10s);
  progress.Update(0, 0.5, 40, 12, start + 10s + 500ms);
  BatchProgress::Pace pace = progress.JobPace(0);
  EXPECT_FLOAT_EQ(pace.fraction, 0.5f / 40);
  EXPECT_FALSE(pace.speed);  // too soon to say
  EXPECT_FALSE(pace.framesPerSecond);
  progress.Update(0, 10, 40, 250, start + 14s);  // 10 s of source and 250 frames in 4 s
  pace = progress.JobPace(0);
  EXPECT_FLOAT_EQ(pace.fraction, 0.25f);
  ASSERT_TRUE(pace.speed);
  EXPECT_DOUBLE_EQ(*pace.speed, 2.5);
  ASSERT_TRUE(pace.framesPerSecond);
  EXPECT_DOUBLE_EQ(*pace.framesPerSecond, 62.5);

  progress.Update(1, 0, 0, 0, start);  // sound only, from a pipe
  progress.Update(1, 3, 0, 0, start + 2s);
  pace = progress.JobPace(1);
  EXPECT_FLOAT_EQ(pace.fraction, -1);
  EXPECT_FALSE(pace.framesPerSecond);
  ASSERT_TRUE(pace.speed);
  EXPECT_DOUBLE_EQ(*pace.speed, 1.5);
}

// What the dialog says: the file in hand with its speed and the time left,
// or with several files in hand their number, so the time left always fits.
TEST(BatchProgressTest, TheDialogNamesOneFileOrCountsSeveralAndAlwaysEndsWithTheTimeLeft) {
  const struct {
    std::vector<std::string> labels;
    std::optional<double> speed;
    std::optional<double> secondsLeft;
    std::string text;
  } cases[] = {
      {{"clip.mov (2 of 5)"}, std::nullopt, 79.6, "Encoding clip.mov (2 of 5), about 00:01:20 left"},
      {{"clip.mov (2 of 5)"}, 2.46, 79.6, "Encoding clip.mov (2 of 5) at 2.5x, about 00:01:20 left"},
      {{"clip.mov (2 of 5)"}, 0.456, std::nullopt, "Encoding clip.mov (2 of 5) at 0.46x"},
      {{"clip.mov (2 of 5)"}, std::nullopt, std::nullopt, "Encoding clip.mov (2 of 5)"},
      {{"a.mov (1 of 5)", "b.mov (2 of 5)", "c.mov (3 of 5)"},
       std::nullopt,
       80,
       "Encoding 3 files, about 00:01:20 left"},
      {{"a.mov (1 of 5)", "b.mov (2 of 5)"}, 3.0, std::nullopt, "Encoding 2 files"},  // no one speed for two
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.text);
    EXPECT_EQ(ozrin::DialogDescription(testCase.labels, testCase.speed, testCase.secondsLeft), testCase.text);
  }
}

// The progress line printed when the dialog shows nowhere: the batch's share
// and time left, then each job in hand with its own share, frame rate and
// speed, each part left out while it is not known.
TEST(BatchProgressTest, TheProgressLineGivesTheBatchThenEachJobInHand) {
  using Pace = BatchProgress::Pace;
  const struct {
    float fraction;
    std::optional<double> secondsLeft;
    std::vector<ozrin::JobInHand> jobs;
    std::string line;
  } cases[] = {
      {0,
       std::nullopt,
       {{"clip.mov (1 of 5)", Pace{0, std::nullopt, std::nullopt}}},
       "0% of the batch; clip.mov (1 of 5): 0%"},
      {0.456f,
       80,
       {{"clip.mov (2 of 5)", Pace{0.3f, 48.24, 1.934}}},
       "45% of the batch, about 00:01:20 left; clip.mov (2 of 5): 30%, 48.2 fps, 1.9x"},
      {0.999f,
       1,
       {{"clip.mov (5 of 5)", Pace{0.999f, 250, 10.04}}},
       "99% of the batch, about 00:00:01 left; "
       "clip.mov (5 of 5): 99%, 250 fps, 10.0x"},
      {0.5f,
       60,
       {{"a.mov (1 of 3)", Pace{0.75f, 99.96, 0.5}}, {"live.wav (2 of 3)", Pace{-1, std::nullopt, 0.994}}},
       "50% of the batch, about 00:01:00 left; a.mov (1 of 3): 75%, 100 fps, 0.50x; live.wav (2 of 3): 0.99x"},
      {1, 0, {}, "100% of the batch, about 00:00:00 left"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.line);
    EXPECT_EQ(ozrin::ProgressLine(testCase.fraction, testCase.secondsLeft, testCase.jobs), testCase.line);
  }
}

// A line is due once the interval has passed since the batch began, then once
// it has passed since the last line, however often it is asked.
TEST(ProgressLineCadenceTest, ALineIsDueOnceAnIntervalAfterTheLast) {
  const auto start = BatchProgress::Clock::now();
  ozrin::ProgressLineCadence cadence(start, 5s);
  const struct {
    std::chrono::milliseconds at;
    bool due;
  } asks[] = {{0ms, false},    {4999ms, false}, {5000ms, true},   {5001ms, false},
              {9999ms, false}, {12000ms, true}, {16999ms, false}, {17000ms, true}};
  for (const auto& ask : asks) {
    SCOPED_TRACE(ask.at.count());
    EXPECT_EQ(cadence.Due(start + ask.at), ask.due);
  }
  EXPECT_EQ(ozrin::ProgressLineCadence::kInterval, 5s);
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
  TRN::InterfaceRef<TRN::IBatchOperation> relay(new ozrin::BatchShownJob(jobReference, 1, station, progress));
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
