// ROMVerifier: the screen that asks for the player's ROM image of the classic game, accepts it
// only by its digest, and stores a copy as <user folder>/baserom.nes. The digest functions are
// class-level so that start-up can test the stored image without the screen.
//
// Scene parts: the labels "Error" (wrong ROM), "ZipError" (an archive), "ExtensionError" (not a
// ROM file), "SuccessMSG" and "DefaultText", the sounds "ErrorSFX" and "SuccessSFX", the music
// player "BGM" and the in-game file dialog "FileDialog", whose file_selected goes to handle_rom.
// A file dropped on the window goes the same way: the window backend calls
//     tree.call_group(ROMVerifier::FILE_DROP_GROUP, "drop_file", {path});
#pragma once

#include <string>

#include "engine/core/node.h"
#include "engine/core/task.h"

namespace eng {
class FileDialog;
}

namespace kestrin {

class ROMVerifier : public eng::Node {
    ENG_CLASS(ROMVerifier, eng::Node)
public:
    // Bytes of an accepted image that the digest covers: the 16-byte header and 40,960 more.
    static constexpr size_t DIGEST_READ_BYTES = 16 + 40960;
    // Group of the nodes that take files dropped on the window (method "drop_file").
    static constexpr const char* FILE_DROP_GROUP = "file_drop_targets";

    // What handle_rom made of a file.
    enum class Outcome { NONE, ACCEPTED, ARCHIVE, WRONG_ROM, NOT_A_ROM, COPY_FAILED, IGNORED };

    static void bind(eng::ClassBuilder<ROMVerifier>& b);
    ROMVerifier();

    // SHA-256 (lowercase hex) of the Base64 text of the bytes after the header, at most
    // 40,960 of them; "" when the file cannot be opened.
    static std::string get_hash(const std::string& path);
    static bool is_valid_rom(const std::string& path);
    // The file name's extension as written (after its last '.'; "" when there is none).
    static std::string extension_of(const std::string& path);
    // Archive and ROM-like extensions; lower case only.
    static bool is_archive_extension(const std::string& ext);
    static bool is_rom_extension(const std::string& ext);

    // Tests one chosen file and reacts: an error label and the error sound when it is refused
    // (the dialog opens again), else the copy to baserom.nes and the success sequence. A file
    // chosen while the success sequence runs is ignored. True when accepted.
    bool handle_rom(const std::string& path);
    // A file dropped on the window: the same as choosing it in the dialog.
    void drop_file(const std::string& path);
    // A file delivered by a mobile picker (a temporary copy): tested, then deleted either way.
    void on_mobile_file_picked(const std::string& path, const std::string& type);
    // Wired to a tap anywhere. The mobile picker is a platform add-on this system does not
    // have, so a tap has nothing to open and does nothing.
    void on_screen_tapped();
    // Shows the file dialog (in the player's home folder the first time).
    void open_file_dialog();

    Outcome last_outcome = Outcome::NONE;
    // The success sequence is running: no further file is taken.
    bool accepted = false;

    void _ready() override;
    void _exit_tree() override;
    void _process(double delta) override;

private:
    eng::Task after_first_tick();
    eng::Task success_sequence();
    void refuse(const char* label, Outcome why);
    void play(const char* sound);
    eng::FileDialog* dialog() const;
};

}  // namespace kestrin
