/*
 * Gives the tool what a Command entry needs for export: a summary, a help text and a run function
 * of the matching signature. The words of the command line go to RunExport, which parses them into
 * Arguments and picks the kind of output. The two helpers are declared here so that code outside
 * the command's own source can share them: PageModule works on the Arguments already parsed and
 * passes its warning to WarnExport. Results and warnings travel through the Streams given by the
 * caller, never straight to the console.
 */
#pragma once
// dovrel-tool export: the issue as a static web site, or as plain text.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Cli.h"

namespace dovrel::tool {

// Kept to one line without a line break, as Command expects of a summary.
inline constexpr std::string_view kExportSummary = "static web site or plain text of a data file";

// One string made of adjacent literals, so each line must carry its own "\n" or it runs into the
// next. The options and defaults named here are not taken from the code: a change to the option
// list in RunExport, to the default language "ru" or to the default title has to be repeated in
// this text.
inline constexpr std::string_view kExportHelp =
    "Usage: dovrel-tool export FILE.dat -o DIR [--force] [--title TEXT] [--language TAG]\n"
    "       dovrel-tool export --viewer FILE.dat -o DIR [--module FILE.s3m] [--viewer-files DIR]\n"
    "       dovrel-tool export --single-file FILE.dat -o FILE.html [--module FILE.s3m] [--viewer-files DIR]\n"
    "       dovrel-tool export --text FILE.dat [-o FILE.txt]\n"
    "\n"
    "Writes the issue as a static web site into DIR: index.html (the title\n"
    "picture and the main menu, whose items are links), a page for each page\n"
    "of the linked text, for both contents lists and for each page of every\n"
    "gallery, with the text laid over the pictures where the viewer draws it;\n"
    "style.css, the pictures as PNG, and issue.txt. The pages open from the\n"
    "file system or any web server and need nothing from elsewhere.\n"
    "With --text, writes the whole issue as UTF-8 plain text instead, in\n"
    "reading order (the linked text, its galleries, the contents lists and\n"
    "theirs, then every gallery nothing links), to standard output or FILE.txt.\n"
    "With --viewer, writes a folder in which the magazine itself runs in a web\n"
    "page: the page, the program and its player, the data file as dovrel4.dat,\n"
    "its module as dovrel4.s3m, issue.json (title, language, module) and the\n"
    "web site in DIR/site, each linking to the other. The module is the file\n"
    "beside FILE.dat with its name and .s3m in any case (X.DAT: X.S3M), or\n"
    "--module; without one the page plays no music, and export says so.\n"
    "Serve the folder with any static web server.\n"
    "With --single-file (which implies --viewer), writes all of that but the\n"
    "site into the one file FILE.html, which opens by double-click, offline.\n"
    "The file is read with the viewer's own loader: a file the viewer would\n"
    "refuse is not exported ('dovrel-tool check' says why).\n"
    "\n"
    "options:\n"
    "  -o, --output PATH  the site's folder (created if missing); with --text,\n"
    "                     the text file\n"
    "  -t, --text         plain text instead of a site\n"
    "  -f, --force        write over files that already exist in the folder\n"
    "      --title TEXT   the issue's name in the pages (default: FILE's name)\n"
    "      --language TAG the language of the issue's text (BCP 47, default ru;\n"
    "                     the data file does not record it)\n"
    "      --viewer       the page with the magazine in it, and the site beside\n"
    "      --module FILE  with --viewer or --single-file: the module the page plays\n"
    "      --single-file  the page, the program, the player and the issue in one\n"
    "                     HTML file (-o FILE.html)\n"
    "      --viewer-files DIR  the built page's folder (default: DOVREL_VIEWER_FILES,\n"
    "                     else the installed share/dovrel/web beside the tool,\n"
    "                     else build/web/viewer of the source tree)\n"
    "  -h, --help         this text\n";

// Returns kExitOk once the text or the folder is written; with --single-file it returns the code
// of that export. A command line it cannot follow leaves as a UsageError, for example two data
// files or --viewer together with --text, and a leftover module without --force as a ToolFailure.
// The caller has to catch both.
int RunExport(const std::vector<std::string>& words, Streams streams);

// One line on standard error: "dovrel-tool export: PATH: WARNING".
void WarnExport(Streams streams, const std::string& path, const std::string& warning);

// The module the page plays: --module, else the one beside the data file
// with its name (any case); when there is none, the warning is said.
std::optional<std::filesystem::path> PageModule(const Arguments& arguments,
                                                const std::filesystem::path& dataFile, Streams streams);

}  // namespace dovrel::tool
