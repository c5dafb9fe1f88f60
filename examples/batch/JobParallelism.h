#pragma once

namespace ozrin {

// How many jobs of a batch run at once when the user does not say: a quarter
// of the processors this process may use (UsableProcessors, at least one),
// since each encoder runs threads of its own.
unsigned DefaultParallelJobs();

// The threads each of `jobs` encodes running at once may use, so that
// together they keep every processor the process may use busy without
// crowding them: those processors shared out evenly, at least one each.
int EncoderThreadsPerJob(unsigned jobs);

}  // namespace ozrin
