// Shared entry point of the content tools: option parsing and error reporting, so a mistake in a
// content file stops the build with "<file>:<line>: <message>" on standard error.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestrin::gfx {

struct ToolArgs {
    std::map<std::string, std::vector<std::string>> options;  // "--name value" (repeatable)
    std::vector<std::string> inputs;                          // everything else
    // The single value of an option; throws naming it when missing.
    const std::string& one(const std::string& name) const;
    bool has(const std::string& name) const { return options.count(name) != 0; }
};

// Parses argv (every option takes one value), runs body, and turns exceptions into a message
// on stderr and exit code 1.
int run_tool(const char* tool, int argc, char** argv, const std::function<void(const ToolArgs&)>& body);

}  // namespace kestrin::gfx
