#include "sim/save/extension.h"
