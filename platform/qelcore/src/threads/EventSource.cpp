/*
 * Defines the event source interface's destructor, which adds no work of its own.
 */
#include <qelcore/threads/EventSource.h>

namespace qelcore::threads {

EventSource::~EventSource() = default;

}  // namespace qelcore::threads
