// Line-by-line reading of the text sources in content/, with errors that name the file and line.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin::gfx {

// A mistake in a content file; what() reads "<file>:<line>: <message>".
class ContentError : public std::runtime_error {
public:
    ContentError(const std::string& file, int line, const std::string& message);
    const std::string& file() const { return file_; }
    int line() const { return line_; }

private:
    std::string file_;
    int line_;
};

// One line of a source file with its 1-based number.
struct SourceLine {
    int number = 0;
    std::string text;
};

// The lines of one source, comments ('#' as first non-blank character) kept so that
// pixel rows may use '#'; trailing whitespace and a final '\r' are removed.
class SourceText {
public:
    SourceText(std::string name, std::string_view content);
    // Reads a file; throws ContentError (line 0) when it cannot be read.
    static SourceText load(const std::string& path);

    const std::string& name() const { return name_; }
    const std::vector<SourceLine>& lines() const { return lines_; }
    // Throws ContentError at the given line.
    [[noreturn]] void fail(int line, const std::string& message) const;

private:
    std::string name_;
    std::vector<SourceLine> lines_;
};

// Splits on runs of spaces and tabs.
std::vector<std::string> split_words(std::string_view text);
// True for a blank line or a comment line ("# ..." with a space or nothing after '#').
bool is_blank_or_comment(std::string_view text);
// Parses a whole decimal integer; false when text is not one.
bool parse_int(std::string_view text, long long& out);
// Decodes UTF-8 into code points; false on malformed input.
bool decode_utf8(std::string_view text, std::vector<char32_t>& out);
// Encodes one code point as UTF-8.
std::string encode_utf8(char32_t cp);
// Reads a whole file as bytes; throws std::runtime_error naming the file when it cannot.
std::string read_file(const std::string& path);
// Writes bytes to a file (creating parent folders); throws naming the file when it cannot.
void write_file(const std::string& path, std::string_view bytes);

}  // namespace kestrin::gfx
