/*
 * Defines the defaulted constructor and destructor; destruction drops the reference to the main
 * window.
 */
#include <qelworkspace/workspace/Workspace.h>

namespace qelworkspace::workspace {

Workspace::Workspace() = default;

Workspace::~Workspace() = default;

}  // namespace qelworkspace::workspace
