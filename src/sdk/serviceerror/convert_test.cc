#include "sdk/serviceerror/convert.h"
