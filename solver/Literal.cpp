#include "Literal.h"

// Every literal is a member of its node (DagNode::literals); nothing to define
// here.
