#include "base/RawValueEnum.h"
