#pragma once
// Sits above low/.
#include "low/low.h"
