// The toolkit at the edges: special files where regular ones belong, names
// that lead out of a source folder, existing outputs, full disks, and input
// echoed in messages.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "ToolRunner.h"
#include "authoring/IssueBuilder.h"
#include "support/ClosedPipe.h"
#include "support/IssueFixtures.h"
#include "support/SmallDisk.h"

namespace dovrel::testing {
namespace {

namespace fs = std::filesystem;

// Only the first match is swapped. A missing match ends just this helper, because ASSERT_NE
// returns from the function it stands in: the file stays as it was, the failure is recorded, and
// the calling case runs on.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = ReadText(file);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << file;
  text.replace(at, from.size(), to);
  WriteText(file, text);
}

// One way to spoil an unpacked source and the complaint it must draw. The place and the message
// are looked for separately in standard error, so a case can leave out what varies between the
// two.
struct PackCase {
  // The lambda at the end of the instantiation turns this into the test's suffix, so gtest needs
  // it to be unique within the suite and made of letters, digits and underscores.
  const char* name;
  std::function<void(const fs::path& dir)> edit;  // dir/src holds an unpacked issue
  // Ending at "issue.txt:" leaves the line number open, while "texts/1.txt:67243:" pins it down.
  std::string where;                              // after "DIR/src/"
  // A fixed part of the error. In invalid_utf8 the paragraph's text starts after "* ", so a is
  // byte 0, b is byte 1 and 0xC3 is byte 2, although 0xC3 is the fifth byte of the line.
  std::string message;
};

class PackRefuses : public ::testing::TestWithParam<PackCase> {};

// Each case starts from a source the tool has just unpacked itself, so the single edit is what
// pack has to object to. The unpack is an ASSERT because every edit needs dir/src to be there.
TEST_P(PackRefuses, NamesTheLineAndWritesNothing) {
  const PackCase& c = GetParam();
  TempDir dir;
  WriteBytes(dir / "in.dat", authoring::BuildDataFile(SmallIssue()));
  ASSERT_EQ(RunTool({"unpack", (dir / "in.dat").string(), "-o", (dir / "src").string()}).exitCode, 0);
  // Written before the edit so that the paths leading out of src name a file that exists and can
  // be read. The refusal then has to come from where the file lies, not from a failed open.
  WriteText(dir / "outside.txt", "* a foreign text\n");
  c.edit(dir.Path());
  const ToolResult pack = RunTool({"pack", (dir / "src").string(), "-o", (dir / "out.dat").string()});
  EXPECT_EQ(pack.exitCode, 1) << pack.err;
  // The path is the one given on the command line with a slash and the place added, so this also
  // fixes how pack spells file names in its errors.
  EXPECT_NE(pack.err.find((dir / "src").string() + "/" + c.where), std::string::npos) << pack.err;
  EXPECT_NE(pack.err.find(c.message), std::string::npos) << pack.err;
  // Checked for every case, though only the escape case puts an ESC byte into the source. That one
  // also expects the visible spelling in its message.
  EXPECT_EQ(pack.err.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
  EXPECT_FALSE(fs::exists(dir / "out.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PackRefuses,
    ::testing::Values(PackCase{"file_up_and_out",
                               [](const fs::path& d) {
                                 // Relative names start at the source folder, so ../outside.txt is
                                 // the foreign text that the test put beside src.
                                 Replace(d / "src/issue.txt", "file = texts/1.txt", "file = ../outside.txt");
                               },
                               "issue.txt:", "'../outside.txt' leads out of the folder"},
                      PackCase{"file_absolute",
                               [](const fs::path& d) {
                                 // The absolute path changes with each temporary folder, so the
                                 // expected message holds only its fixed end.
                                 Replace(d / "src/issue.txt", "file = texts/1.txt",
                                         "file = " + (d / "outside.txt").string());
                               },
                               "issue.txt:", "leads out of the folder"},
                      PackCase{"file_through_a_link",
                               [](const fs::path& d) {
                                 // The name must be free first, since create_symlink throws when
                                 // it exists. Here the name in issue.txt looks harmless and stays
                                 // inside src; only following the link shows that the text lies
                                 // elsewhere.
                                 fs::remove(d / "src/texts/1.txt");
                                 fs::create_symlink(d / "outside.txt", d / "src/texts/1.txt");
                               },
                               "issue.txt:", "'texts/1.txt' leads out of the folder"},
                      // Whatever keep-crc says: a CRC is easy to compute.
                      PackCase{"keep_elsewhere",
                               [](const fs::path& d) {
                                 // The file line is kept and two lines are added after it, so the
                                 // entry still has its proper text and the complaint must be about
                                 // keep.
                                 Replace(d / "src/issue.txt", "file = texts/1.txt",
                                         "file = texts/1.txt\nkeep = /etc/hostname\nkeep-crc = 00000000");
                               },
                               "issue.txt:", "keep = '/etc/hostname' leads out of the folder"},
                      PackCase{"text_is_a_fifo",
                               [](const fs::path& d) {
                                 // mkfifo fails on a name that is taken, hence the removal. No
                                 // process writes to this FIFO, and a plain blocking open for
                                 // reading would wait for a writer, so pack has to look at the
                                 // file type before it reads.
                                 fs::remove(d / "src/texts/1.txt");
                                 ::mkfifo((d / "src/texts/1.txt").c_str(), 0600);
                               },
                               "issue.txt:", "texts/1.txt: is a FIFO, not a regular file"},
                      PackCase{"text_is_a_folder",
                               [](const fs::path& d) {
                                 // A folder can be opened for reading on Linux and fails only at
                                 // the read, so the message asked for here names the file type
                                 // instead of a read error.
                                 fs::remove(d / "src/texts/1.txt");
                                 fs::create_directory(d / "src/texts/1.txt");
                               },
                               "issue.txt:", "texts/1.txt: is a folder, not a regular file"},
                      PackCase{"invalid_utf8",
                               [](const fs::path& d) { WriteText(d / "src/texts/1.txt", "* ab\xC3(cd\n"); },
                               "texts/1.txt:1:", "byte offset 2 of the text: invalid UTF-8 (byte 0xC3)"},
                      PackCase{"terminal_escape_in_a_key",
                               [](const fs::path& d) {
                                 // ESC ]2; up to BEL is the sequence that sets a terminal's title.
                                 // The expected message has doubled backslashes, so it wants the
                                 // characters \x1b and \x07 spelled out where the key holds the
                                 // raw bytes.
                                 Replace(d / "src/issue.txt", "format = 1",
                                         "format = 1\n\x1b]2;owned\x07 = 1");
                               },
                               "issue.txt:", "unknown key '\\x1b]2;owned\\x07'"},
                      // 70000 one-line paragraphs: read in linear time, and refused once
                      // the entry can no longer fit the store.
                      PackCase{"a_text_too_big_for_the_store",
                               [](const fs::path& d) {
                                 std::string text;
                                 for (int i = 0; i < 70000; ++i) {
                                   text += "* a\n";
                                 }
                                 WriteText(d / "src/texts/1.txt", text);
                               },
                               "texts/1.txt:67243:",
                               "the entry can no longer fit the viewer's store (at most 67242 paragraphs)"}),
    [](const auto& param) { return std::string{param.param.name}; });

// One run of the tool. The last two fields have defaults, so a case that needs neither a look at
// the folder afterwards nor a memory limit ends with its message.
struct CommandCase {
  const char* name;
  // Prepares dir; returns the arguments.
  std::function<std::vector<std::string>(const fs::path& dir)> prepare;
  int exitCode;
  // May be empty for runs that succeed: find then matches at position 0 and the check on the text
  // always holds.
  std::string message;  // in standard error
  // Runs after the tool and shares nothing with prepare but the folder, so what it compares with
  // must be on disk or be computable again.
  std::function<void(const fs::path& dir)> check = [](const fs::path&) {};
  uint64_t addressSpaceKb = 0;  // the tool's limit, when not 0
};

class ToolOutputs : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ToolOutputs, RefusesWhatWouldLoseDataAndSaysWhy) {
  const CommandCase& c = GetParam();
  // AddressSanitizer reserves a vast range of addresses for its shadow memory, far above the
  // limits used here, so the tool could not even start under one.
  if (c.addressSpaceKb != 0 && !kAddressSpaceLimits) {
    GTEST_SKIP() << "an address-space limit means nothing under AddressSanitizer";
  }
  TempDir dir;
  WriteBytes(dir / "in.dat", authoring::BuildDataFile(SmallIssue()));
  // The case's prepare runs while the arguments are evaluated, so the folder is ready before the
  // tool starts. in.dat is written before that, which lets prepare unpack it.
  const ToolResult result = RunTool(c.prepare(dir.Path()), c.addressSpaceKb);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
  c.check(dir.Path());
}

// A data file whose 40 picture and 100 gallery records all name one stream
// that explodes to `size` bytes.
std::vector<uint8_t> EveryRecordOnOneStream(size_t size) {
  authoring::BuildOptions options;
  // A long run of zero bytes compresses to very little, so the data file stays small while each
  // record that points at the stream asks for size bytes.
  options.exploded[authoring::GalleryEntry(1)] = std::vector<uint8_t>(size, 0);
  options.patchDirectory = [](format::DataDirectory& directory) {
    // Taken once, before the loops overwrite the offsets. Both counts are raised to capacity as
    // well, so that records beyond those of the small issue are in use and not just patched.
    const uint32_t shared = directory.galleries[0].offset;
    directory.pictureCount = format::kPictureCapacity;
    directory.galleryCount = format::kGalleryCapacity;
    for (auto& record : directory.pictures) {
      record.offset = shared;
    }
    for (auto& record : directory.galleries) {
      record.offset = shared;
    }
  };
  return authoring::BuildDataFile(SmallIssue(), options);
}

// Every path under root with its bytes, in order: a folder's whole state.
std::string TreeOf(const fs::path& root) {
  // Links are tested first because is_regular_file follows them: a link to a file would otherwise
  // be recorded by the content of its target. Folders and special files give their path alone, and
  // links to folders are not entered.
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string line = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      line += " -> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      line += " = " + ReadText(entry.path());
    }
    lines.push_back(line);
  }
  // Directory iteration has no fixed order, so without sorting two walks over the same tree could
  // give different strings.
  std::sort(lines.begin(), lines.end());
  std::string tree;
  for (const std::string& line : lines) {
    tree += line + "\n";
  }
  return tree;
}

// The folder's state before the run, for Unchanged to compare with.
void Remember(const fs::path& d, const fs::path& folder) {
  // The state goes through a file because prepare and check share only the folder. It lies in d,
  // outside the folder being compared, so it does not show up in the comparison, but it does count
  // when a case counts the entries of d. Call it after the last change to the folder.
  WriteText(d / "tree-before", TreeOf(folder));
}

// Needs an earlier Remember in the same d. Added, removed, retargeted and rewritten entries all
// change the string.
void Unchanged(const fs::path& d, const fs::path& folder) {
  EXPECT_EQ(TreeOf(folder), ReadText(d / "tree-before"));
}

// The id of a process that has ended (and been reaped): what a killed run's
// leftovers carry.
pid_t EndedProcess() {
  // Waiting for the child matters: until it is reaped, an ended process is a zombie whose id still
  // counts as existing, and a tool that asks the system about the id would take its leftovers for
  // those of a running process.
  const pid_t child = ::fork();
  // The child leaves by _exit, so it neither runs the exit handlers of the test process nor
  // flushes its copy of buffered output a second time.
  if (child == 0) {
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

std::vector<std::string> Unpacked(const fs::path& d) {
  // EXPECT and not ASSERT, since gtest's fatal checks return without a value and do not compile in
  // a function that returns one.
  EXPECT_EQ(RunTool({"unpack", (d / "in.dat").string(), "-o", (d / "src").string()}).exitCode, 0);
  return {};
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ToolOutputs,
    ::testing::Values(
        CommandCase{"check_a_fifo",
                    [](const fs::path& d) {
                      ::mkfifo((d / "p").c_str(), 0600);
                      return std::vector<std::string>{"check", (d / "p").string()};
                    },
                    1, "p: is a FIFO, not a regular file; a regular file is needed"},
        CommandCase{"check_a_folder",
                    [](const fs::path& d) {
                      // The folder is the temporary one itself, whose name is not known
                      // beforehand, which is why the expected message starts at the colon after
                      // it.
                      return std::vector<std::string>{"check", d.string()};
                    },
                    1, ": is a folder, not a regular file; a regular file is needed"},
        CommandCase{
            "export_a_fifo",
            [](const fs::path& d) {
              ::mkfifo((d / "p").c_str(), 0600);
              return std::vector<std::string>{"export", (d / "p").string(), "-o", (d / "site").string()};
            },
            1, "p: is a FIFO, not a regular file; a regular file is needed"},
        // 100 records sharing one stream that explodes to 8 MB: decoded
        // once, and no more kept than the viewer's store could hold.
        CommandCase{"unpack_records_sharing_one_huge_stream",
                    [](const fs::path& d) {
                      authoring::BuildOptions options;
                      // 8 MB times 100 records is 838860800 bytes, while the store's 65535 KB are
                      // 67107840 bytes and hold at most seven whole copies. So gallery 100 must
                      // come out as cut short.
                      options.exploded[authoring::GalleryEntry(1)] = std::vector<uint8_t>(size_t{8} << 20, 0);
                      options.patchDirectory = [](format::DataDirectory& directory) {
                        directory.galleryCount = 100;
                        for (auto& record : directory.galleries) {
                          record.offset = directory.galleries[0].offset;
                        }
                      };
                      WriteBytes(d / "shared.dat", authoring::BuildDataFile(SmallIssue(), options));
                      return std::vector<std::string>{"unpack", (d / "shared.dat").string(), "-o",
                                                      (d / "src").string()};
                    },
                    1, "gallery 100: error: its stream is damaged or cut short",
                    [](const fs::path& d) {
                      // The bound is the store's size plus 4 MB of slack, 71302144 bytes in all.
                      // Writing the stream out whole for each record would pass it more than ten
                      // times over.
                      uintmax_t written = 0;
                      for (const auto& entry : fs::recursive_directory_iterator(d / "src")) {
                        written += entry.is_regular_file() ? entry.file_size() : 0;
                      }
                      EXPECT_LE(written, uintmax_t{65535} * 1024 + (uintmax_t{4} << 20));
                    }},
        // Every picture and gallery record on one 24 MB stream: 140 copies
        // would take 3.3 GB; the tool keeps no more than the store's size in
        // all, within 1 GB of address space, and still reports every entry.
        CommandCase{"check_every_record_on_one_huge_stream_within_memory",
                    [](const fs::path& d) {
                      // At most two whole copies of 24 MB fit into the store's 65535 KB, so
                      // nothing is left by gallery 100 and it is cut after 0 bytes. The file
                      // offset in the message is where gallery 1's stream lies, so it changes when
                      // the built file's layout moves that stream. The limit of 1 << 20 KB is 1
                      // GB.
                      WriteBytes(d / "shared.dat", EveryRecordOnOneStream(size_t{24} << 20));
                      return std::vector<std::string>{"check", (d / "shared.dat").string()};
                    },
                    1,
                    "gallery 100: error: the stream at file offset 17653 passes the viewer's store: all "
                    "entries together explode to more than 65535 KB, and this one is cut after 0 bytes",
                    [](const fs::path&) {}, uint64_t{1} << 20},
        CommandCase{"unpack_every_record_on_one_huge_stream_within_memory",
                    [](const fs::path& d) {
                      // Damaged entries make the exit code 1 but do not stop the rest from being
                      // written, so issue.txt must be there, unlike in the cases that are refused
                      // outright.
                      WriteBytes(d / "shared.dat", EveryRecordOnOneStream(size_t{24} << 20));
                      return std::vector<std::string>{"unpack", (d / "shared.dat").string(), "-o",
                                                      (d / "src").string()};
                    },
                    1, "gallery 100: error: its stream is damaged or cut short",
                    [](const fs::path& d) { EXPECT_TRUE(fs::exists(d / "src/issue.txt")); },
                    uint64_t{1} << 20},
        // A file name is echoed with its control characters shown.
        CommandCase{"check_a_name_with_a_terminal_escape",
                    [](const fs::path& d) {
                      // No such file is created. The name alone has to reach the message, and a
                      // failed open is enough for that.
                      return std::vector<std::string>{"check", (d / "\x1b]2;owned\x07.dat").string()};
                    },
                    1, "/\\x1b]2;owned\\x07.dat: cannot open: No such file"},
        CommandCase{"check_a_text_file",
                    [](const fs::path& d) {
                      WriteText(d / "issue.txt", "[issue]\nformat = 1\n");
                      return std::vector<std::string>{"check", (d / "issue.txt").string()};
                    },
                    1, "issue.txt: not a data file (it does not start with \"DV3\")"},
        CommandCase{"unpack_a_file_without_the_magic",
                    [](const fs::path& d) {
                      // Long enough that the refusal is about the first bytes and not about a file
                      // that is too short to look at. The check wants the folder itself missing,
                      // so the test of the magic comes before the output folder is made.
                      WriteBytes(d / "random.bin", std::vector<uint8_t>(8000, 0x5A));
                      return std::vector<std::string>{"unpack", (d / "random.bin").string(), "-o",
                                                      (d / "src").string()};
                    },
                    1, "random.bin: not a data file (it does not start with \"DV3\"); nothing written",
                    [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "src")); }},
        // The reader's own file in the folder, with no issue.txt beside it.
        CommandCase{
            "unpack_over_a_readers_file",
            [](const fs::path& d) {
              // Without an issue.txt the folder does not look like a source, yet one file in the
              // way is enough to refuse. The missing issue.txt in the check shows that the names
              // are tested before the first file is written.
              fs::create_directories(d / "src/texts");
              WriteText(d / "src/texts/1.txt", "mine");
              return std::vector<std::string>{"unpack", (d / "in.dat").string(), "-o", (d / "src").string()};
            },
            1, "texts/1.txt exists",
            [](const fs::path& d) {
              EXPECT_EQ(ReadText(d / "src/texts/1.txt"), "mine");
              EXPECT_FALSE(fs::exists(d / "src/issue.txt"));
            }},
        // The input is read before anything changes: keep/ survives.
        CommandCase{"unpack_force_with_a_missing_input",
                    [](const fs::path& d) {
                      Unpacked(d);
                      fs::create_directories(d / "src/keep");
                      WriteText(d / "src/keep/text-1.bin", "kept");
                      // missing.dat is never made, so with --force this would be the moment to
                      // lose the old source if the tool cleared the folder before opening its
                      // input.
                      return std::vector<std::string>{"unpack", (d / "missing.dat").string(), "-o",
                                                      (d / "src").string(), "--force"};
                    },
                    1, "missing.dat: cannot open: No such file",
                    [](const fs::path& d) { EXPECT_EQ(ReadText(d / "src/keep/text-1.bin"), "kept"); }},
        // An output name taken by a folder once left the source with some
        // files new, the others old and keep/ gone: the whole folder is
        // replaced at once or not at all.
        CommandCase{"unpack_force_over_a_folder_under_an_output_name",
                    [](const fs::path& d) {
                      Unpacked(d);
                      fs::create_directories(d / "src/keep");
                      WriteText(d / "src/keep/text-1.bin", "kept");
                      fs::remove(d / "src/texts/3.txt");
                      // The inner x keeps the folder from being empty, so it cannot be dropped by
                      // a plain rmdir, and a rename of a file onto it fails.
                      fs::create_directories(d / "src/texts/3.txt/x");
                      // Last step before the run, so the recorded tree includes the folder put in
                      // the way of 3.txt.
                      Remember(d, d / "src");
                      return std::vector<std::string>{"unpack", (d / "in.dat").string(), "-o",
                                                      (d / "src").string(), "--force"};
                    },
                    1, "src/texts/3.txt: is a folder where a file is to be written; nothing changed",
                    [](const fs::path& d) {
                      Unchanged(d, d / "src");
                      EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 3)
                          << "only in.dat, src and tree-before";
                    }},
        CommandCase{"unpack_force_over_a_link_where_a_folder_goes",
                    [](const fs::path& d) {
                      Unpacked(d);
                      fs::create_directory(d / "elsewhere");
                      fs::remove_all(d / "src/texts");
                      // A link's relative target counts from the folder that holds the link, so
                      // ../elsewhere seen from src is d/elsewhere.
                      fs::create_directory_symlink("../elsewhere", d / "src/texts");
                      Remember(d, d / "src");
                      return std::vector<std::string>{"unpack", (d / "in.dat").string(), "-o",
                                                      (d / "src").string(), "--force"};
                    },
                    1, "src/texts: is a symbolic link where a folder is to be written; nothing changed",
                    [](const fs::path& d) {
                      Unchanged(d, d / "src");
                      // Files written through the link would land here, outside the source, where
                      // comparing src alone would not show them.
                      EXPECT_TRUE(fs::is_empty(d / "elsewhere"));
                    }},
        // The reader's own files stay (the same files: hard links), old
        // keep files go with the old source.
        CommandCase{"unpack_force_keeps_the_readers_files_and_drops_old_keep_files",
                    [](const fs::path& d) {
                      Unpacked(d);
                      WriteText(d / "src/notes.txt", "mine");
                      fs::create_directories(d / "src/drafts");
                      WriteText(d / "src/drafts/4.txt", "draft");
                      // The target is given as bare text and compared as such afterwards, so the
                      // link itself must be carried over, not a copy of the file it names.
                      fs::create_symlink("notes.txt", d / "src/notes.link");
                      fs::create_directories(d / "src/keep");
                      WriteText(d / "src/keep/text-1.bin", "kept");
                      // An edit to a file that unpack writes itself. With --force it must give way
                      // to the new text, in contrast to notes.txt and drafts, whose names unpack
                      // does not use.
                      WriteText(d / "src/texts/1.txt", "* edited\n");
                      return std::vector<std::string>{"unpack", (d / "in.dat").string(), "-o",
                                                      (d / "src").string(), "--force"};
                    },
                    0, "",
                    [](const fs::path& d) {
                      EXPECT_EQ(ReadText(d / "src/notes.txt"), "mine");
                      EXPECT_EQ(ReadText(d / "src/drafts/4.txt"), "draft");
                      EXPECT_EQ(fs::read_symlink(d / "src/notes.link"), "notes.txt");
                      EXPECT_FALSE(fs::exists(d / "src/keep/text-1.bin"));
                      EXPECT_NE(ReadText(d / "src/texts/1.txt"), "* edited\n");
                      EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 2)
                          << "only in.dat and src: the old tree is gone";
                    }},
        // A run killed halfway left its staging folder, or (a swap by two
        // renames) the old folder moved aside: the next run clears the
        // first and puts the second back; a running process's stay.
        CommandCase{"unpack_clears_the_leftovers_of_a_killed_run",
                    [](const fs::path& d) {
                      Unpacked(d);
                      const std::string ended = std::to_string(EndedProcess());
                      fs::create_directories(d / (".src.staging-" + ended + "-0/texts"));
                      WriteText(d / (".src.staging-" + ended + "-0/texts/1.txt"), "half");
                      // src is still in place here, so the folder moved aside is a mere leftover
                      // and must be removed. In the next case src is missing and the same kind of
                      // folder is put back.
                      fs::create_directory(d / (".src.old-" + ended + "-1"));
                      // The test process is alive while the tool runs, so a staging folder with
                      // its id must be left alone.
                      fs::create_directory(d / (".src.staging-" + std::to_string(::getpid()) + "-0"));
                      return std::vector<std::string>{"unpack", (d / "in.dat").string(), "-o",
                                                      (d / "src").string(), "--force"};
                    },
                    0, "",
                    [](const fs::path& d) {
                      std::vector<std::string> names;
                      for (const auto& entry : fs::directory_iterator(d)) {
                        names.push_back(entry.path().filename().string());
                      }
                      std::sort(names.begin(), names.end());
                      EXPECT_EQ(names, (std::vector<std::string>{
                                           ".src.staging-" + std::to_string(::getpid()) + "-0", "in.dat", "src"}));
                    }},
        CommandCase{"unpack_puts_back_a_folder_a_killed_swap_moved_aside",
                    [](const fs::path& d) {
                      Unpacked(d);
                      WriteText(d / "src/notes.txt", "mine");
                      // This is the state between the two renames of a swap: the old folder is
                      // aside and no new one is in place. The run has no --force, so it must
                      // restore src first and then refuse because src exists, which explains exit
                      // code 1 together with an intact notes.txt.
                      fs::rename(d / "src", d / (".src.old-" + std::to_string(EndedProcess()) + "-0"));
                      return std::vector<std::string>{"unpack", (d / "in.dat").string(), "-o",
                                                      (d / "src").string()};
                    },
                    1, "exists",
                    [](const fs::path& d) {
                      EXPECT_EQ(ReadText(d / "src/notes.txt"), "mine");
                      EXPECT_EQ(std::distance(fs::directory_iterator(d), fs::directory_iterator()), 2);
                    }},
        CommandCase{"pack_clears_the_partial_file_of_a_killed_run",
                    [](const fs::path& d) {
                      Unpacked(d);
                      WriteText(d / (".out.dat." + std::to_string(EndedProcess()) + ".0.partial"), "half");
                      // Same name pattern with a live id. Only the process id tells the two
                      // partial files apart, so it must decide which one goes.
                      WriteText(d / (".out.dat." + std::to_string(::getpid()) + ".0.partial"), "running");
                      return std::vector<std::string>{"pack", (d / "src").string(), "-o", (d / "out.dat").string()};
                    },
                    0, "",
                    [](const fs::path& d) {
                      size_t partials = 0;
                      for (const auto& entry : fs::directory_iterator(d)) {
                        // extension() takes the part from the last dot, so the dots around the
                        // process id do not matter. A partial file left behind by this run would
                        // be counted as well.
                        partials += entry.path().extension() == ".partial" ? 1U : 0U;
                      }
                      EXPECT_EQ(partials, 1U) << "the running process's stays, the ended one's goes";
                      EXPECT_TRUE(fs::exists(d / (".out.dat." + std::to_string(::getpid()) + ".0.partial")));
                    }},
        CommandCase{
            "export_over_a_readers_file",
            [](const fs::path& d) {
              fs::create_directories(d / "site");
              // As with unpack, a single taken name stops the whole export, and the check for
              // index.html shows that no page was written before the refusal.
              WriteText(d / "site/style.css", "mine");
              return std::vector<std::string>{"export", (d / "in.dat").string(), "-o", (d / "site").string()};
            },
            1, "style.css exists",
            [](const fs::path& d) {
              EXPECT_EQ(ReadText(d / "site/style.css"), "mine");
              EXPECT_FALSE(fs::exists(d / "site/index.html"));
            }},
        CommandCase{
            "pack_onto_a_folder",
            [](const fs::path& d) {
              Unpacked(d);
              fs::create_directory(d / "out.dat");
              return std::vector<std::string>{"pack", (d / "src").string(), "-o", (d / "out.dat").string()};
            },
            1, "out.dat: is a folder, not a file"},
        CommandCase{"pack_into_a_missing_folder",
                    [](const fs::path& d) {
                      Unpacked(d);
                      // pack does not create the parent folder of its output. The check makes sure
                      // that the failed run did not leave one either.
                      return std::vector<std::string>{"pack", (d / "src").string(), "-o",
                                                      (d / "none/x.dat").string()};
                    },
                    1, "x.dat: cannot create a file in",
                    [](const fs::path& d) { EXPECT_FALSE(fs::exists(d / "none")); }},
        // The link stays; the file it names gets the data.
        CommandCase{
            "pack_onto_a_link",
            [](const fs::path& d) {
              Unpacked(d);
              WriteText(d / "real.dat", "old");
              // A finished file renamed onto out.dat would replace the link, so pack has to work
              // out the link's target and write there.
              fs::create_symlink("real.dat", d / "out.dat");
              return std::vector<std::string>{"pack", (d / "src").string(), "-o", (d / "out.dat").string()};
            },
            0, "",
            [](const fs::path& d) {
              EXPECT_TRUE(fs::is_symlink(d / "out.dat"));
              // This is also a round trip: unpacking the built file and packing the result must
              // give the same bytes again.
              EXPECT_EQ(ReadBytes(d / "real.dat"), authoring::BuildDataFile(SmallIssue()));
            }},
        CommandCase{
            "pack_onto_a_fifo_nobody_reads",
            [](const fs::path& d) {
              Unpacked(d);
              ::mkfifo((d / "out.dat").c_str(), 0600);
              // A blocking open of a FIFO for writing waits until someone reads, so the tool must
              // find out that nobody does and give up instead of hanging. The FIFO must also not
              // be replaced by a regular file.
              return std::vector<std::string>{"pack", (d / "src").string(), "-o", (d / "out.dat").string()};
            },
            1, "out.dat: cannot write: a FIFO that nobody reads",
            [](const fs::path& d) { EXPECT_TRUE(fs::is_fifo(d / "out.dat")); }},
        CommandCase{"font_that_is_missing",
                    [](const fs::path& d) {
                      return std::vector<std::string>{"font", (d / "missing.psf").string(), "-o",
                                                      (d / "font.png").string()};
                    },
                    1, "missing.psf: cannot open: No such file or directory"}),
    [](const auto& param) { return std::string{param.param.name}; });

// Standard output that cannot take the text: flushed and checked at the
// end, and a closed pipe is a failed write like a full disk, not a silent
// death by SIGPIPE.
// The shell command with the tool's standard output where a case puts it
// (empty when this machine cannot make the case), and what it needs.
struct Redirected {
  std::string command;
  // Kept with the command so that the disk lasts until the tool has run. Null when the case needs
  // no disk.
  std::unique_ptr<SmallDisk> disk;
};

struct StandardOutputCase {
  const char* name;
  // Gets the complete command with standard error already sent to a file and adds only where
  // standard output goes.
  std::function<Redirected(const fs::path& dir, const std::string& command)> redirect;
  std::string message;
};

class StandardOutputFails : public ::testing::TestWithParam<StandardOutputCase> {};

TEST_P(StandardOutputFails, ExportTextSaysCannotWriteAndExitsWithOne) {
  TempDir dir;
  // The demo issue's text is some 110 KB, more than the disk or a pipe holds.
  const std::string exportText = std::string{"'"} + DOVREL_TOOL_BINARY + "' export --text '" +
                                 DOVREL_BUILD_DIR + "/issue/dovrel4.dat' 2>'" + (dir / "err.txt").string() +
                                 "'";
  // Standard error lies in dir and not on the small disk, so the message can be written even when
  // the output has no room. This object is declared after dir and is destroyed before it, so the
  // disk goes before the folder that holds it.
  const Redirected redirected = GetParam().redirect(dir.Path(), exportText);
  if (redirected.command.empty()) {
    GTEST_SKIP() << "a small tmpfs needs root";
  }
  const int status = std::system(redirected.command.c_str());
  // A death by SIGPIPE can show in two ways: as a signal, caught here, or as the shell's exit
  // status 128 + 13 = 141, which the comparison with 1 rejects.
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(ReadText(dir / "err.txt").find(GetParam().message), std::string::npos)
      << ReadText(dir / "err.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, StandardOutputFails,
    ::testing::Values(StandardOutputCase{"full_disk",
                                         [](const fs::path& d, const std::string& command) {
                                           Redirected redirected{{}, std::make_unique<SmallDisk>(d / "disk")};
                                           // Without a mount, out.txt would land on the ordinary
                                           // disk and the export would succeed, so the command
                                           // stays empty and the test is skipped.
                                           if (redirected.disk->Mounted()) {
                                             redirected.command =
                                                 command + " >'" + (d / "disk/out.txt").string() + "'";
                                           }
                                           return redirected;
                                         },
                                         "cannot write the standard output"},
                      StandardOutputCase{"closed_pipe",
                                         [](const fs::path& d, const std::string& command) {
                                           return Redirected{WithClosedPipeAsOutput(d, command), nullptr};
                                         },
                                         "cannot write the standard output: Broken pipe"}),
    [](const auto& param) { return std::string{param.param.name}; });

// A full disk halfway through unpack: the old source stays as it was.
TEST(ToolOutput, UnpackOnAFullDiskLeavesTheOldSourceWhole) {
  TempDir dir;
  WriteBytes(dir / "in.dat", authoring::BuildDataFile(SmallIssue()));
  // A copy on the ordinary disk, which supplies the old source's files and is what they are
  // compared with after the failed run.
  ASSERT_EQ(RunTool({"unpack", (dir / "in.dat").string(), "-o", (dir / "whole").string()}).exitCode, 0);
  // The size must hold the two old files but not a new source beside them, since the run has to
  // fail for lack of space while it writes.
  const SmallDisk disk(dir / "disk", "size=96k");
  if (!disk.Mounted()) {
    GTEST_SKIP() << "a small tmpfs needs root";
  }
  fs::create_directory(dir / "disk/src");
  fs::copy(dir / "whole/issue.txt", dir / "disk/src/issue.txt");
  fs::create_directory(dir / "disk/src/pictures");
  fs::copy(dir / "whole/pictures/01.png", dir / "disk/src/pictures/01.png");
  const ToolResult result =
      RunTool({"unpack", (dir / "in.dat").string(), "-o", (dir / "disk/src").string(), "--force"});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("No space left"), std::string::npos) << result.err;
  EXPECT_EQ(ReadBytes(dir / "disk/src/pictures/01.png"), ReadBytes(dir / "whole/pictures/01.png"));
  EXPECT_EQ(ReadText(dir / "disk/src/issue.txt"), ReadText(dir / "whole/issue.txt"));
  // src is the only entry allowed on the disk, so the failed run must also remove what it had
  // staged there.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "disk"), fs::directory_iterator()), 1)
      << "the staging folder is gone";
}

// unpack --force killed (SIGKILL, injected by strace at a rename) once left
// the folder half new: now the target is either the old or the new source,
// and the next run clears what the killed one left.
struct KillCase {
  const char* name;
  const char* inject;  // strace's -e inject=... for the killing call
};

class KilledUnpack : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledUnpack, LeavesTheOldFolderAndTheNextRunClearsUp) {
  TempDir dir;
  // strace may be missing or forbidden to trace, as in some containers. A harmless command finds
  // that out, so the test is skipped instead of failing for a reason outside the tool.
  if (std::system(("strace -o '" + (dir / "probe.log").string() + "' true").c_str()) != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  WriteBytes(dir / "in.dat", authoring::BuildDataFile(SmallIssue()));
  ASSERT_EQ(RunTool({"unpack", (dir / "in.dat").string(), "-o", (dir / "src").string()}).exitCode, 0);
  // Text that unpack would not write, so old and new sources can be told apart. The file in keep
  // serves the same end, as a new source does not contain it.
  WriteText(dir / "src/texts/1.txt", "* old\n");
  fs::create_directories(dir / "src/keep");
  WriteText(dir / "src/keep/text-1.bin", "kept");
  const std::string before = TreeOf(dir / "src");
  // Only the two rename calls are traced, and -f follows child processes too. The inject rule of
  // the case sends SIGKILL at the chosen call, so the tool gets no chance to clean up after
  // itself.
  const std::string command = "strace -f -o '" + (dir / "strace.log").string() +
                              "' -e trace=rename,renameat2 -e inject=" + GetParam().inject + " '" +
                              DOVREL_TOOL_BINARY + "' unpack '" + (dir / "in.dat").string() + "' -o '" +
                              (dir / "src").string() + "' --force >'" + (dir / "out.txt").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_NE(WEXITSTATUS(status), 0) << "the tool was not killed";
  // Both points come before the swap has taken effect, so the whole old tree is expected in either
  // case, down to the bytes.
  EXPECT_EQ(TreeOf(dir / "src"), before);
  // The same command without strace. It must succeed in spite of the leftovers and this time bring
  // in the new source.
  ASSERT_EQ(RunTool({"unpack", (dir / "in.dat").string(), "-o", (dir / "src").string(), "--force"}).exitCode,
            0);
  EXPECT_NE(ReadText(dir / "src/texts/1.txt"), "* old\n");
  EXPECT_FALSE(fs::exists(dir / "src/keep/text-1.bin"));
  // The walk starts at the temporary folder and not at src, because staging folders lie beside the
  // target.
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".staging-"), std::string::npos) << entry.path();
    EXPECT_NE(entry.path().extension(), ".partial") << entry.path();
  }
}

// Renames of single staged files go through rename and the exchange of the folders through
// renameat2, which lets each case aim at its stage. when=5 lets four renames pass, so the staging
// folder is partly filled at the kill.
INSTANTIATE_TEST_SUITE_P(Points, KilledUnpack,
                         ::testing::Values(KillCase{"writing_the_staged_files",
                                                    "rename:signal=SIGKILL:when=5"},
                                           KillCase{"at_the_swap", "renameat2:signal=SIGKILL:when=1"}),
                         [](const auto& param) { return std::string{param.param.name}; });

// export --force where one page's name is taken by a folder: once 64 of
// 102 pages stayed old; now the site is replaced whole or not at all.
TEST(ToolOutput, ExportForceOverAFolderUnderAPageNameChangesNothing) {
  TempDir dir;
  WriteBytes(dir / "in.dat", authoring::BuildDataFile(SmallIssue()));
  ASSERT_EQ(RunTool({"export", (dir / "in.dat").string(), "-o", (dir / "site").string()}).exitCode, 0);
  std::vector<fs::path> pages;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "site")) {
    if (entry.path().extension() == ".html") {
      pages.push_back(entry.path());
    }
  }
  // With at least three pages the middle one has a page on either side. For three pages the index
  // is 3 / 2 = 1.
  ASSERT_GT(pages.size(), 2U);
  std::sort(pages.begin(), pages.end());
  // A page from the middle, so that an export that replaced pages one by one in name order would
  // already have changed some before it met the folder.
  const fs::path taken = pages[pages.size() / 2];
  fs::remove(taken);
  fs::create_directories(taken / "x");
  for (const fs::path& page : pages) {
    if (page != taken) {
      // A fresh export would write other text, so even one replaced page changes the tree string
      // compared at the end.
      WriteText(page, "old");
    }
  }
  const std::string before = TreeOf(dir / "site");
  const ToolResult result =
      RunTool({"export", (dir / "in.dat").string(), "-o", (dir / "site").string(), "--force"});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find(taken.string() + ": is a folder where a file is to be written; nothing changed"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(TreeOf(dir / "site"), before);
  // in.dat and site only: the refused export may not leave a staging folder beside the site.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace dovrel::testing
