#include "engine/io/texture.h"

namespace eng {
ENG_REGISTER(Texture2D)
}  // namespace eng
