#pragma once
// The language as the pages and issue.json carry it: a BCP 47 tag
// (RFC 5646's well-formed syntax), so that nothing else can reach an
// attribute or the page's script through it.

#include <string_view>

namespace dovrel::tool {

// Whether `tag` is a well-formed language tag: a language of 2-3 letters
// (with up to three extended subtags) or 5-8, then an optional script,
// region, variants, extensions and private use; or private use alone
// ("x-..."). Registered subtags are not looked up: a tag of the right form
// is taken.
[[nodiscard]] bool IsLanguageTag(std::string_view tag);

}  // namespace dovrel::tool
