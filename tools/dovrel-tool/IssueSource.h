#pragma once
// An issue source folder read into content (what pack builds from), with
// the source lines every part came from, so that a problem found in the
// built file can be shown where the user can fix it.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "GallerySource.h"
#include "Manifest.h"
#include "TextSource.h"
#include "authoring/IssueBuilder.h"
#include "authoring/IssueContent.h"

namespace dovrel::tool {

struct IssueSource {
  std::filesystem::path folder;
  Manifest manifest;
  authoring::IssueContent content;
  std::vector<GallerySource> galleries;  // line maps, one per loaded gallery
  std::vector<TextSource> texts;         // line maps, one per loaded text

  [[nodiscard]] std::string PathOf(const std::string& relative) const;
  // The file a manifest line names, when it lies inside the folder (links
  // resolved) and is a regular file; otherwise an error at that line, and
  // nothing. `missing` follows "no such file" in the message; a missing or
  // unreadable file is reported at `fileAt` when given (the file itself).
  std::optional<std::string> FileAt(const std::string& name, const SourcePosition& at, const Place& place,
                                    const std::string& missing, Report& report, bool atFile = false) const;
  // The file and line a place of the built file comes from.
  [[nodiscard]] SourcePosition PositionOf(const Place& place) const;
};

// Reads the manifest and every file it names; problems go into the report.
IssueSource ReadIssueSource(const std::filesystem::path& folder, Report& report);

// Pack's own exploded bytes of one entry of the content (before keep files
// are considered). Throws std::invalid_argument for content that does not fit.
std::vector<uint8_t> OwnBuild(const authoring::IssueContent& content, authoring::EntryId id);

// The record settings of an entry in the manifest.
RecordSettings& RecordOf(Manifest& manifest, authoring::EntryId id);
const RecordSettings& RecordOf(const Manifest& manifest, authoring::EntryId id);

// The entries of the content in loading order.
std::vector<authoring::EntryId> EntriesOf(const authoring::IssueContent& content);

}  // namespace dovrel::tool
