/*
 * Sorts the command line into options and inputs, runs the tool's body and maps the outcome to
 * exit code 0 or 1.
 */
#include "tool_main.h"

#include <exception>
#include <iostream>
#include <stdexcept>

namespace kestrin::gfx {

const std::string& ToolArgs::one(const std::string& name) const {
    auto it = options.find(name);
    // A repeated option is refused here as well; callers that accept several values read options
    // directly.
    if (it == options.end() || it->second.size() != 1)
        throw std::runtime_error("expected one --" + name + " option");
    return it->second[0];
}

int run_tool(const char* tool, int argc, char** argv, const std::function<void(const ToolArgs&)>& body) {
    try {
        ToolArgs args;
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            if (a.rfind("--", 0) == 0) {
                if (i + 1 >= argc) throw std::runtime_error("option " + a + " needs a value");
                // The next argument is taken as the value whatever it looks like, even if it
                // starts with "--".
                args.options[a.substr(2)].push_back(argv[++i]);
            } else {
                args.inputs.push_back(a);
            }
        }
        body(args);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n" << tool << ": failed\n";
        return 1;
    }
}

}  // namespace kestrin::gfx
