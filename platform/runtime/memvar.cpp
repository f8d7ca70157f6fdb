#include "platform/runtime/memvar.h"
