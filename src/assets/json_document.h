// JsonDocument: a JSON file of the packaged tree used as a resource, so scenes can name an
// asset description document by its packaged path ("Assets/Sprites/Blocks/Brick.json").
// Loading only checks that the file is there; readers parse the file they choose themselves
// (a resource pack may replace it).
#pragma once

#include <string>

#include "engine/core/object.h"

namespace kestrin {

class JsonDocument : public eng::Resource {
    ENG_CLASS(JsonDocument, eng::Resource)
public:
    // A document for the packaged path (no file access).
    static eng::Ref<JsonDocument> at(const std::string& packaged_path);
};

}  // namespace kestrin
