#pragma once

// The operating-system side of waiting out deliveries: a memory barrier on
// every thread of the process at once; each platform has its own
// implementation file.
namespace TRN::platform {

// Readies ProcessWideBarrier; returns whether the system offers one. Call
// once, before the first ProcessWideBarrier.
bool EnableProcessWideBarrier() noexcept;

// Returns once every thread of the process has passed a full memory barrier
// since the call began. Only after EnableProcessWideBarrier returned true.
void ProcessWideBarrier() noexcept;

}  // namespace TRN::platform
