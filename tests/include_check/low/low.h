#pragma once
// Stands on nothing, yet reaches up.
#include "high/high.h"
