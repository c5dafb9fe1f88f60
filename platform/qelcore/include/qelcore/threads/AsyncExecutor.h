#pragma once

#include <functional>

#include <qelcore/Export.h>

namespace qelcore::threads {

// Something that runs posted work later, on a thread of its own choosing.
// Post may be called from any thread; tasks run in the order they were
// posted. Owned through boost::shared_ptr by whoever posts to it.
class QELCORE_API AsyncExecutor {
 public:
  virtual ~AsyncExecutor();

  virtual void Post(std::function<void()> task) = 0;

 protected:
  AsyncExecutor() = default;
  AsyncExecutor(const AsyncExecutor&) = delete;
  AsyncExecutor& operator=(const AsyncExecutor&) = delete;
};

}  // namespace qelcore::threads
