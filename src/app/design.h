// The program's main window and its ten controls as fixed data, made once at start and never
// changed.
#pragma once

#include "design/types.h"

namespace tessaryn {

const Design& design();

}  // namespace tessaryn
