// Loading shared resources by packaged path. Each kind of resource registers a loader for its
// file extensions ("png", "fnt", "wav", "scene.json", ...). Loaded resources are cached while
// anyone holds them, so the same path gives the same resource.
#pragma once

#include <functional>
#include <string>

#include "engine/core/object.h"

namespace eng {

class ResourceLoader {
public:
    // A loader reads the packaged path and returns the resource, or null with `error` set.
    using Loader = std::function<Ref<Resource>(const std::string& path, std::string& error)>;
    // Registers the loader for paths ending in "." + extension (the longest match wins).
    static void add_loader(const std::string& extension, Loader loader);
    // Loads (or returns the cached) resource; null and an error naming the path on failure.
    // The result's get_path() is the packaged path.
    static Ref<Resource> load(const std::string& path, std::string* error = nullptr);
    template <class T>
    static Ref<T> load_as(const std::string& path, std::string* error = nullptr) {
        return std::dynamic_pointer_cast<T>(load(path, error));
    }
    // Whether a loader exists for the path and the file is in the packaged tree.
    static bool exists(const std::string& path);
    // Forgets every cached resource (the next load reads the file again).
    static void clear_cache();
    // Puts a resource made in code into the cache under a path (tests, generated resources).
    static void cache(const std::string& path, const Ref<Resource>& res);
};

}  // namespace eng
