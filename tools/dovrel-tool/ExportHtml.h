#pragma once
// The issue as a static web site: plain HTML and CSS files and PNG
// pictures that open from the file system or any web server, with no
// external resource and no script needed to read.
//
//   index.html              the title picture (a link to the menu) and the
//                           menu picture as an image map of the five items'
//                           hot zones; then the items and every gallery as
//                           lists of links
//   linked-P.html           page P of the linked text (text 1)
//   contents-2.html, -3     the two section lists (texts 2 and 3)
//   gallery-NNN-PP.html     page PP of gallery NNN
//   style.css               the layout, with the issue's own text colours
//   issue.txt               the plain-text export
//   pictures/*.png          title.png, menu.png, screen.png (picture 1 with
//                           the bottom band's first frame and the page-counter
//                           box) and picture-NN.png for pictures 4 on
//
// Every page shows the screen as a 640 × 480 box that scales down to the
// window's width; its text lies over the picture where the viewer draws it,
// in a monospaced face whose cells are 8 × 16 of the box's pixels. The zones
// of the bottom band (previous, next, exit) are links too, and a bar of
// ordinary links under the box does the same for small screens.
//
// Every byte of the data file reaches the pages as escaped text: < > & " '
// become character references, control codes become the DOS font's glyphs.

#include <filesystem>
#include <map>
#include <string>

#include "ExportIssue.h"

namespace dovrel::tool {

// Site files by their path relative to the site's folder ('/' separators).
using SiteFiles = std::map<std::string, std::string>;

// `title` names the issue in page titles and headings (UTF-8); the issue's
// text is marked as `language` (a BCP 47 tag), the site's own words as English.
SiteFiles BuildSite(const ExportedIssue& issue, const std::string& title, const std::string& language = "ru");

// Text for HTML element content and attribute values: code page 866 through
// ShownUtf8, or UTF-8 as it is, with < > & " ' as character references.
std::string HtmlFromCp866(std::string_view cp866);
std::string HtmlFromUtf8(std::string_view utf8);

}  // namespace dovrel::tool
