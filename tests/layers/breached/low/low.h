#pragma once
// Reaches up.
#include "high/high.h"
