#include "engine/input/input_script.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/files.h"

namespace eng {

namespace {
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}
}  // namespace

bool InputScript::parse(std::string_view text, const std::string& name, std::string& error) {
    std::vector<Command> cmds;
    int line_no = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) continue;
        auto where = [&] { return name + ":" + std::to_string(line_no) + ": "; };
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            error = where() + "expected 'FRAME: press|release ACTION'";
            return false;
        }
        std::string_view num = trim(line.substr(0, colon));
        Command c;
        c.line = line_no;
        auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), c.frame);
        if (ec != std::errc() || p != num.data() + num.size() || num.empty()) {
            error = where() + "bad frame number '" + std::string(num) + "'";
            return false;
        }
        auto w = words(line.substr(colon + 1));
        if (w.size() < 2 || w.size() > 3 || (w[0] != "press" && w[0] != "release")) {
            error = where() + "expected 'press ACTION' or 'release ACTION'";
            return false;
        }
        c.press = w[0] == "press";
        c.action = std::string(w[1]);
        if (w.size() == 3) {
            if (!c.press) {
                error = where() + "a release takes no strength";
                return false;
            }
            std::string s(w[2]);
            char* stop = nullptr;
            double v = std::strtod(s.c_str(), &stop);
            if (!stop || *stop != '\0' || !(v >= 0.0 && v <= 1.0)) {
                error = where() + "strength '" + s + "' is not a number from 0 to 1";
                return false;
            }
            c.strength = float(v);
        }
        cmds.push_back(std::move(c));
        if (end == text.size()) break;
    }
    std::stable_sort(cmds.begin(), cmds.end(), [](const Command& a, const Command& b) { return a.frame < b.frame; });
    commands_ = std::move(cmds);
    next_ = 0;
    return true;
}

bool InputScript::load_file(const std::string& path, std::string& error) {
    auto bytes = fs::read_file(path);
    if (!bytes) {
        error = path + ": cannot read the input script";
        return false;
    }
    if (bytes->size() > MAX_FILE_BYTES) {
        error = path + ": input script too large";
        return false;
    }
    return parse(*bytes, path, error);
}

void InputScript::apply(uint64_t frame) {
    auto& input = Input::get();
    while (next_ < commands_.size() && commands_[next_].frame <= frame) {
        const Command& c = commands_[next_++];
        if (c.press)
            input.action_press(c.action, c.strength);
        else
            input.action_release(c.action);
    }
}

std::vector<std::string> InputScript::unknown_actions() const {
    std::vector<std::string> out;
    for (auto& c : commands_)
        if (!InputMap::get().has_action(c.action) && std::find(out.begin(), out.end(), c.action) == out.end())
            out.push_back(c.action);
    return out;
}

}  // namespace eng
