// The manual pages stay true to the programs: every option a --help names
// is described in the page, in the section of its command, and every
// command of dovrel-tool has a section.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "programs/ChildProcess.h"

namespace dovrel::testing {
namespace {

// A page's sections by name (the "# NAME" headings of the scdoc source),
// each holding the terms it describes: the lines of a definition list,
// those followed by an indented description. A word in a synopsis or in
// running text is no description.
using Sections = std::map<std::string, std::string>;

Sections ReadPage(const std::string& page) {
  std::ifstream in(std::filesystem::path(DOVREL_SOURCE_DIR) / "docs" / "man" / page);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  Sections sections;
  std::string current;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("# ")) {
      current = lines[i].substr(2);
      sections[current];
    } else if (!lines[i].empty() && lines[i][0] != '\t' && i + 1 < lines.size() &&
               lines[i + 1].starts_with('\t')) {
      // Without scdoc's bold marks, so "*-s*N" reads as the "-sN" of a help.
      std::string term = lines[i];
      std::erase(term, '*');
      sections[current] += term + "\n";
    }
  }
  return sections;
}

// The options a help text names: words that start with one or two dashes
// after a space, a bracket, a bar or a comma.
std::set<std::string> OptionsIn(const std::string& help) {
  static const std::regex option(R"((?:^|[\s\[|(,])(--?[A-Za-z][A-Za-z0-9-]*))");
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it) {
    found.insert((*it)[1].str());
  }
  return found;
}

// The option as a whole word of the text: "-o" is not found in "--output".
bool Mentions(const std::string& text, const std::string& option) {
  for (size_t at = text.find(option); at != std::string::npos; at = text.find(option, at + 1)) {
    const bool startsWord = at == 0 || text[at - 1] != '-';
    const size_t end = at + option.size();
    const bool endsWord =
        end == text.size() || (std::isalnum(static_cast<unsigned char>(text[end])) == 0 && text[end] != '-');
    if (startsWord && endsWord) {
      return true;
    }
  }
  return false;
}

std::string Help(const std::string& program, const std::vector<std::string>& arguments) {
  ChildOptions options;
  options.arguments = arguments;
  options.arguments.emplace_back("--help");
  options.boundMs = 10000;
  const ChildResult run = RunChild(program, options);
  EXPECT_EQ(run.exitCode, 0) << program << " --help: " << run.err;
  EXPECT_FALSE(run.out.empty()) << program << " --help prints nothing";
  return run.out;
}

struct HelpCase {
  const char* name;     // the test's name
  const char* program;  // the built binary
  std::vector<std::string> command;
  const char* page;
  std::vector<std::string> sections;  // where the command's options are described
};

const std::vector<HelpCase>& Cases() {
  static const std::vector<HelpCase> cases = {
      {"viewer", DOVREL_BINARY, {}, "dovrel.1.scd", {"OPTIONS", "SOUND OPTIONS"}},
      {"tool", DOVREL_TOOL_BINARY, {}, "dovrel-tool.1.scd", {"GENERAL OPTIONS"}},
      {"tool_unpack", DOVREL_TOOL_BINARY, {"unpack"}, "dovrel-tool.1.scd", {"UNPACK"}},
      {"tool_pack", DOVREL_TOOL_BINARY, {"pack"}, "dovrel-tool.1.scd", {"PACK"}},
      {"tool_check", DOVREL_TOOL_BINARY, {"check"}, "dovrel-tool.1.scd", {"CHECK"}},
      {"tool_font", DOVREL_TOOL_BINARY, {"font"}, "dovrel-tool.1.scd", {"FONT"}},
      {"tool_export", DOVREL_TOOL_BINARY, {"export"}, "dovrel-tool.1.scd", {"EXPORT"}},
  };
  return cases;
}

class ManPageOptions : public ::testing::TestWithParam<size_t> {};

TEST_P(ManPageOptions, EveryOptionOfTheHelpIsInItsSection) {
  const HelpCase& c = Cases()[GetParam()];
  const Sections page = ReadPage(c.page);
  // Options every command shares are described once, with the general ones.
  std::string described = page.count("GENERAL OPTIONS") != 0 ? page.at("GENERAL OPTIONS") : "";
  for (const std::string& section : c.sections) {
    ASSERT_EQ(page.count(section), 1U) << c.page << " has no section " << section;
    described += page.at(section);
  }
  const std::set<std::string> options = OptionsIn(Help(c.program, c.command));
  EXPECT_FALSE(options.empty()) << "the help names no option";
  for (const std::string& option : options) {
    EXPECT_TRUE(Mentions(described, option))
        << c.page << " does not describe " << option << " in " << ::testing::PrintToString(c.sections);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ManPageOptions, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) {
                           return std::string(Cases()[param.param].name);
                         });

TEST(ManPages, EveryToolCommandHasASectionAndIsChecked) {
  const std::string help = Help(DOVREL_TOOL_BINARY, {});
  const Sections page = ReadPage("dovrel-tool.1.scd");
  // The command list: the lines after "commands:", a name and its summary.
  std::istringstream lines(help.substr(help.find("commands:")));
  std::string line;
  std::getline(lines, line);
  int commands = 0;
  while (std::getline(lines, line) && line.starts_with("  ")) {
    std::string name = line.substr(2, line.find(' ', 2) - 2);
    ++commands;
    const bool checked = std::any_of(Cases().begin(), Cases().end(), [&](const HelpCase& c) {
      return c.command == std::vector<std::string>{name};
    });
    EXPECT_TRUE(checked) << "no case above checks the options of '" << name << "'";
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::toupper(ch); });
    EXPECT_EQ(page.count(name), 1U) << "dovrel-tool(1) has no section " << name;
  }
  EXPECT_GT(commands, 0) << "no command list in:\n" << help;
}

}  // namespace
}  // namespace dovrel::testing
