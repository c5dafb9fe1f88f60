/*
 * Defines the executor interface's destructor, which adds no work of its own.
 */
#include <qelcore/threads/AsyncExecutor.h>

namespace qelcore::threads {

AsyncExecutor::~AsyncExecutor() = default;

}  // namespace qelcore::threads
