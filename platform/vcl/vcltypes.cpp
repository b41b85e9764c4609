#include "platform/vcl/vcltypes.h"
