#include "companions/Render/RenderInternal.h"
