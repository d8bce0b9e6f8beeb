// The ROM verifier: the digest and what the screen does with each kind of file.
#include <gtest/gtest.h>

#include "assets/rom_hashes.h"
#include "assets/rom_verifier.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/ui/file_dialog.h"
#include "rom_fixture.h"

using namespace eng;
using kestrin::ROMVerifier;
using Outcome = ROMVerifier::Outcome;

namespace {

// Exercises ROMVerifier at two levels: its static digest functions on files in the user folder,
// and its screen, booted on its own through rom_test::Game. The screen tests send files in through
// handle_rom, the dialog, the drop group or the mobile callback, then read last_outcome, the
// labels, the sounds and the stored baserom.nes. An accepted file makes the screen ignore later
// ones, so tests that need a fresh verdict start a new VerifierRun. HEADER is 16 filler bytes, the
// length that the digest skips.
const std::string HEADER(16, 'H');

TEST(RomDigest, GetHashTable) {
    eng::testing::Harness h;
    const std::string rom = rom_test::classic_rom();
    ASSERT_EQ(rom.size(), 40976u);
    std::string other_revision = rom;
    // Offset 32884 lies past the header and the first 32768 bytes, in the tile data. XOR with a
    // nonzero value changes the byte whatever it held, and the size stays 40976.
    other_revision[16 + 32768 + 100] ^= 0x01;
    std::string crafted_header = rom;
    crafted_header[4] = char(0xFF);  // the header is not covered by the digest
    struct Case {
        const char* name;
        std::string bytes;
        bool write;
        std::string digest;
    };
    // The digest covers at most 40960 bytes after the header. A missing file gives an empty
    // digest, while short.nes and header_only.nes share one digest because neither has a byte
    // after offset 16. In longer.nes the 5000 extra bytes start at offset 40976, just past the
    // covered range, so the digest stays that of the plain image.
    const Case cases[] = {
        {"missing.nes", "", false, ""},
        {"short.nes", "0123456789", true, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"header_only.nes", HEADER, true, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"one.nes", HEADER + "a", true, "ff6c0e5a7b16bb6159c1a6a4e86c55fb088a5b00f8fe9c54defd72e3027786f8"},
        {"two.nes", HEADER + "ab", true, "b3a909e3418d2e76f7a9727724c6bd2861547a2e89530125b3ef54ff5965ecbf"},
        {"three.nes", HEADER + "abc", true,
         "35d95694d3f160215db293c7899daa5907837838fb4b8119ed713e32446c1266"},
        {"classic.nes", rom, true, std::string(kestrin::VALID_HASHES[0])},
        {"longer.nes", rom + std::string(5000, 'x'), true, std::string(kestrin::VALID_HASHES[0])},
        {"crafted.nes", crafted_header, true, std::string(kestrin::VALID_HASHES[0])},
    };
    for (const Case& c : cases) {
        std::string path = fs::user_path(c.name);
        // The row that is not written tests a path with no file behind it.
        if (c.write) {
            ASSERT_TRUE(fs::write_file_atomic(path, c.bytes));
        }
        EXPECT_EQ(ROMVerifier::get_hash(path), c.digest) << c.name;
        // Validity is derived from the expected digest, so the missing file with its empty digest
        // must also be refused.
        EXPECT_EQ(ROMVerifier::is_valid_rom(path), c.digest == kestrin::VALID_HASHES[0]) << c.name;
    }
    ASSERT_TRUE(fs::write_file_atomic(fs::user_path("other.nes"), other_revision));
    EXPECT_FALSE(ROMVerifier::is_valid_rom(fs::user_path("other.nes")));
    // Dropping the last byte leaves 40959 bytes after the header, one fewer than the digest
    // covers, so a truncated image is refused.
    ASSERT_TRUE(fs::write_file_atomic(fs::user_path("cut.nes"), rom.substr(0, rom.size() - 1)));
    EXPECT_FALSE(ROMVerifier::is_valid_rom(fs::user_path("cut.nes")));
}

// The verifier screen started on its own, its dialog open.
struct VerifierRun : rom_test::Game {
    // Null until start() succeeds. playing() and dialog() use it unchecked, so a test has to
    // assert start() first.
    ROMVerifier* v = nullptr;
    bool start() {
        if (!boot("Scenes/Levels/RomVerifier")) return false;
        // The cast gives null both for no screen and for a screen of another type, and start()
        // then reports false.
        v = dynamic_cast<ROMVerifier*>(screen_node());
        h.step(2);
        return v != nullptr;
    }
    // A missing player counts as not playing, so a false result does not prove that the node
    // exists.
    bool playing(const char* sound) {
        auto* p = dynamic_cast<AudioStreamPlayer*>(v->find_child(sound, true, false));
        return p && p->is_playing();
    }
    FileDialog* dialog() { return dynamic_cast<FileDialog*>(v->find_child("FileDialog", true, false)); }
    // Creates the picked folder on demand and returns the full path. The write is checked with
    // EXPECT_TRUE because ASSERT_TRUE can only be used in a function that returns void.
    std::string put(const std::string& name, const std::string& bytes) {
        std::string path = h.user_dir() + "/picked/" + name;
        fs::make_dirs(h.user_dir() + "/picked");
        EXPECT_TRUE(fs::write_file_atomic(path, bytes));
        return path;
    }
};

TEST(RomVerifierScreen, HandleRomTable) {
    const std::string rom = rom_test::classic_rom();
    std::string other_revision = rom;
    // Changes one tile byte and keeps the size, so only the digest can tell this image from the
    // accepted one.
    other_revision[16 + 32768 + 7] ^= 0x10;
    // Starts with the zip signature, yet the content does not decide: CLASSIC.ZIP holds these
    // bytes and still counts as NOT_A_ROM.
    const std::string zip_bytes = std::string("PK\x03\x04", 4) + std::string(200, '\0');
    struct Case {
        const char* name;
        const char* content;  // "rom", "rom+", "other", "zip", "text", "none"
        Outcome outcome;
        const char* label;  // the error label shown, "" when accepted
    };
    // The rows pin how name and bytes combine. An archive ending refuses even the right bytes, and
    // a matching digest accepts Classic.NES despite its capitals. When the digest does not match,
    // .nes and .fds give WRONG_ROM and the other endings give NOT_A_ROM; files that do not exist
    // follow the same split.
    const Case cases[] = {
        {"classic.zip", "rom", Outcome::ARCHIVE, "ZipError"},  // refused by name before the digest
        {"classic.7z", "rom", Outcome::ARCHIVE, "ZipError"},
        {"classic.nes.gz", "zip", Outcome::ARCHIVE, "ZipError"},
        {"classic.tar", "zip", Outcome::ARCHIVE, "ZipError"},
        {"classic.bz2", "zip", Outcome::ARCHIVE, "ZipError"},
        {"CLASSIC.ZIP", "zip", Outcome::NOT_A_ROM, "ExtensionError"},  // the test is case-sensitive
        {"other.nes", "other", Outcome::WRONG_ROM, "Error"},
        {"other.fds", "other", Outcome::WRONG_ROM, "Error"},
        {"notes.txt", "text", Outcome::NOT_A_ROM, "ExtensionError"},
        {"README", "text", Outcome::NOT_A_ROM, "ExtensionError"},
        {"gone.nes", "none", Outcome::WRONG_ROM, "Error"},
        {"gone.png", "none", Outcome::NOT_A_ROM, "ExtensionError"},
        {"longer.nes", "rom+", Outcome::ACCEPTED, ""},
        {"kestrin-classic.nes", "rom", Outcome::ACCEPTED, ""},
        {"Classic.NES", "rom", Outcome::ACCEPTED, ""},  // the digest decides, not the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VerifierRun run;
        ASSERT_TRUE(run.start());
        // Copied into a std::string so that the comparisons below compare text and not pointers.
        std::string content = c.content;
        std::string bytes = content == "rom"     ? rom
                            : content == "rom+"  ? rom + "trailing bytes after the image"
                            : content == "other" ? other_revision
                            : content == "zip"   ? zip_bytes
                                                 : "just some text\n";
        std::string path =
            content == "none" ? run.h.user_dir() + "/picked/" + c.name : run.put(c.name, bytes);
        bool accepted = run.v->handle_rom(path);
        EXPECT_EQ(run.v->last_outcome, c.outcome);
        EXPECT_EQ(accepted, c.outcome == Outcome::ACCEPTED);
        run.h.step(1);
        // At most one label may show. An accepted row has the label "", which equals none of the
        // three names, so all of them must be hidden.
        for (const char* label : {"Error", "ZipError", "ExtensionError"})
            EXPECT_EQ(run.visible(run.v, label), std::string(label) == c.label) << label;
        if (accepted) {
            // Compared with bytes and not rom: for longer.nes the stored copy keeps the trailing
            // bytes that the digest passed over.
            EXPECT_EQ(fs::read_file(fs::user_path("baserom.nes")), bytes);
            EXPECT_EQ(run.global->rom_path, run.global->ROM_PATH);
            EXPECT_TRUE(run.visible(run.v, "SuccessMSG"));
            EXPECT_TRUE(run.playing("SuccessSFX"));
            EXPECT_FALSE(run.playing("ErrorSFX"));
            // On success the music and the default text must be gone from the tree, not merely
            // hidden or stopped.
            EXPECT_EQ(run.v->find_child("BGM", true, false), nullptr);
            EXPECT_EQ(run.v->find_child("DefaultText", true, false), nullptr);
            EXPECT_FALSE(run.dialog()->is_visible());
        } else {
            EXPECT_FALSE(fs::exists(fs::user_path("baserom.nes")));
            EXPECT_EQ(run.global->rom_path, "");
            EXPECT_FALSE(run.visible(run.v, "SuccessMSG"));
            EXPECT_TRUE(run.playing("ErrorSFX"));
            EXPECT_TRUE(run.dialog()->is_visible());  // pick again at once
            EXPECT_NE(run.v->find_child("BGM", true, false), nullptr);
        }
    }
}

TEST(RomVerifierScreen, SecondFileDuringTheSuccessSequenceIsIgnored) {
    VerifierRun run;
    ASSERT_TRUE(run.start());
    const std::string rom = rom_test::classic_rom();
    ASSERT_TRUE(run.v->handle_rom(run.put("first.nes", rom)));
    // Thirty frames into the success sequence, which has to be still running for the next file to
    // be ignored.
    run.h.step(30);
    std::string second = rom;
    second[16 + 40000] ^= 1;  // a wrong one: would show Error
    EXPECT_FALSE(run.v->handle_rom(run.put("second.nes", second)));
    EXPECT_EQ(run.v->last_outcome, Outcome::IGNORED);
    // The same bytes under a .zip name would otherwise give ARCHIVE, so an outcome that stays
    // IGNORED shows that the drop path is guarded as well.
    run.h.tree().call_group(ROMVerifier::FILE_DROP_GROUP, "drop_file", {run.put("third.zip", rom)});
    EXPECT_EQ(run.v->last_outcome, Outcome::IGNORED);
    run.h.step(1);
    EXPECT_FALSE(run.visible(run.v, "Error"));
    EXPECT_FALSE(run.visible(run.v, "ZipError"));
    EXPECT_FALSE(run.playing("ErrorSFX"));
    EXPECT_TRUE(run.visible(run.v, "SuccessMSG"));
    EXPECT_EQ(fs::read_file(fs::user_path("baserom.nes")), rom);
}

// Both files pass the digest, so the failure can only come from storing the copy. The screen must
// then behave as after a refusal, with rom_path empty and the dialog open, and add a message in
// Global's column.
TEST(RomVerifierScreen, FailedOrSamePathCopyIsAnErrorOnScreen) {
    const std::string rom = rom_test::classic_rom();
    for (const char* kind : {"same path", "target is a folder"}) {
        SCOPED_TRACE(kind);
        VerifierRun run;
        ASSERT_TRUE(run.start());
        std::string path;
        if (std::string(kind) == "same path") {
            ASSERT_TRUE(fs::write_file_atomic(fs::user_path("baserom.nes"), rom));
            path = fs::user_path("baserom.nes");
        } else {
            // Makes baserom.nes a folder with something in it, so the image cannot be stored as a
            // file of that name.
            ASSERT_TRUE(fs::make_dirs(fs::user_path("baserom.nes/in_the_way")));
            path = run.put("classic.nes", rom);
        }
        EXPECT_FALSE(run.v->handle_rom(path));
        EXPECT_EQ(run.v->last_outcome, Outcome::COPY_FAILED);
        EXPECT_FALSE(run.v->accepted);
        EXPECT_EQ(run.global->rom_path, "");
        run.h.step(1);
        EXPECT_TRUE(run.message_shown("could not store the ROM image")) << kind;
        EXPECT_TRUE(run.playing("ErrorSFX"));
        EXPECT_FALSE(run.visible(run.v, "SuccessMSG"));
        EXPECT_TRUE(run.dialog()->is_visible());
        if (std::string(kind) == "same path") {
            EXPECT_EQ(fs::read_file(path), rom);  // left intact
        }
    }
}

TEST(RomVerifierScreen, DialogDroppedFileAndMobilePickAllReachHandleRom) {
    const std::string rom = rom_test::classic_rom();
    {  // the dialog: the player walks the list with the ui actions
        VerifierRun run;
        ASSERT_TRUE(run.start());
        FileDialog* d = run.dialog();
        ASSERT_TRUE(d->is_visible());
        run.put("a_notes.txt", "text");
        run.put("b_classic.nes", rom);
        d->set_current_dir(run.h.user_dir() + "/picked");
        // Stays -1 if the list lacks the file, and the assertion then stops the test before
        // select() gets a bad index.
        int at = -1;
        for (size_t i = 0; i < d->get_entries().size(); ++i)
            if (d->get_entries()[i].name == "b_classic.nes") at = int(i);
        ASSERT_GE(at, 0);
        d->select(at);
        d->activate_selected();
        EXPECT_EQ(run.v->last_outcome, Outcome::ACCEPTED);
    }
    {  // a cancelled dialog comes back on confirm
        VerifierRun run;
        ASSERT_TRUE(run.start());
        run.dialog()->close();
        run.h.step(1);
        EXPECT_FALSE(run.dialog()->is_visible());
        // The press lasts for one frame and is released at once, because Input is shared through
        // get() and a held action would reach later frames.
        Input::get().action_press("ui_accept");
        run.h.step(1);
        Input::get().action_release("ui_accept");
        EXPECT_TRUE(run.dialog()->is_visible());
    }
    {  // a file dropped on the window
        VerifierRun run;
        ASSERT_TRUE(run.start());
        run.h.tree().call_group(ROMVerifier::FILE_DROP_GROUP, "drop_file", {run.put("x.rar", rom)});
        EXPECT_EQ(run.v->last_outcome, Outcome::ARCHIVE);
        // A refusal leaves the screen open to another file, so the same run can go on to accept
        // this one.
        run.h.tree().call_group(ROMVerifier::FILE_DROP_GROUP, "drop_file", {run.put("x.nes", rom)});
        EXPECT_EQ(run.v->last_outcome, Outcome::ACCEPTED);
    }
    {  // a mobile picker's temporary file is deleted whatever the outcome
        VerifierRun run;
        ASSERT_TRUE(run.start());
        std::string refused = run.put("tmp_pick_1.txt", "nope");
        run.v->on_mobile_file_picked(refused, "text/plain");
        EXPECT_EQ(run.v->last_outcome, Outcome::NOT_A_ROM);
        EXPECT_FALSE(fs::exists(refused));
        std::string taken = run.put("tmp_pick_2.nes", rom);
        run.v->on_mobile_file_picked(taken, "application/octet-stream");
        EXPECT_EQ(run.v->last_outcome, Outcome::ACCEPTED);
        // The temporary file is gone while baserom.nes holds its bytes, so deletion must come
        // after the copy.
        EXPECT_FALSE(fs::exists(taken));
        EXPECT_EQ(fs::read_file(fs::user_path("baserom.nes")), rom);
    }
}

}  // namespace
