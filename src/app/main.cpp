#include "engine/core/object.h"
int main() { return 0; }
