/*
 * Defines the destructor of proplist_exception out of line, as the default.
 */
#include <qelcore/proplist/PropListException.h>

namespace qelcore::proplist {

proplist_exception::~proplist_exception() = default;

}  // namespace qelcore::proplist
