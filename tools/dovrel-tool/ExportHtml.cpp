/*
 * Turns an ExportedIssue into an in-memory map from relative path to file contents; nothing is
 * written to disk here. BuildSite makes a SiteBuilder whose Build fills that map with the style
 * sheet, plain text, PNGs and pages. A screen page is put together in a fixed way: one Navigation
 * feeds both the ScreenBox, which gathers lines, counter and band zones, and the Pager below it,
 * and Document wraps the result. Map keys and hrefs come from the same small name helpers, so they
 * agree. Issue text is escaped once as it enters; the strings handed on afterwards are already
 * HTML.
 */
#include "ExportHtml.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Cli.h"
#include "ExportSiteFiles.h"
#include "ExportText.h"
#include "ExportTitle.h"
#include "Images.h"
#include "codec/Png.h"
#include "format/ScreenLayout.h"

namespace dovrel::tool {
namespace {

constexpr const char* kTitlePng = "pictures/title.png";
constexpr const char* kMenuPng = "pictures/menu.png";
constexpr const char* kScreenPng = "pictures/screen.png";
constexpr const char* kMenuHref = "index.html#menu";

// Appends the pieces in order, without the temporaries of a chain of +.
void Append(std::string& to, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) {
    to += piece;
  }
}

// The formats may use one or two int conversions: printf ignores the surplus b when there is only
// one. Output beyond 63 characters would be cut off, so keep the names short.
std::string Format(const char* format, int a, int b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string LinkedPage(int page) {
  return Format("linked-%d.html", page);
}
std::string ContentsPage(int text) {
  return Format("contents-%d.html", text);
}
// The numbers are padded with zeros, so gallery 12, page 1 gives gallery-012-01.html. The links
// and the keys of the file map both go through here.
std::string GalleryPage(int gallery, int page) {
  return Format("gallery-%03d-%02d.html", gallery, page);
}
std::string PicturePng(int n) {
  return Format("pictures/picture-%02d.png", n);
}

// value / whole as a percentage, at most four decimals, rounded.
std::string Percent(int value, int whole) {
  // Counts in ten-thousandths of a percent; adding whole / 2 rounds to the nearest. 300 of 640
  // gives 468750, which becomes 46 and 8750, then "46.875%". The product is taken as long long
  // because an int would overflow once value passes 2147. whole must not be 0.
  const long long tenThousandths = (static_cast<long long>(value) * 1000000 + whole / 2) / whole;
  std::string text = std::to_string(tenThousandths / 10000);
  long long fraction = tenThousandths % 10000;
  if (fraction != 0) {
    char digits[8];
    // The padding keeps the fraction's leading zeros: 7 of 640 gives 10938, so the fraction 938
    // must be written as 0938 to read 1.0938 and not 1.938.
    std::snprintf(digits, sizeof digits, "%04lld", fraction);
    std::string decimals = digits;
    // A fraction other than 0 has at least one digit that is not '0', so this stops before the
    // string runs empty.
    while (decimals.back() == '0') {
      decimals.pop_back();
    }
    text += "." + decimals;
  }
  return text + "%";
}

std::string Position(int x, int y) {
  return "left:" + Percent(x, format::kScreenWidth) + ";top:" + Percent(y, format::kScreenHeight);
}

std::string Colour(const std::array<uint8_t, 768>& palette, uint8_t index) {
  char text[8];
  // The palette holds three bytes per entry, so entry 194 starts at byte 582. The highest index,
  // 255, ends at byte 767, so no uint8_t index can leave the array.
  const size_t at = size_t{index} * 3;
  std::snprintf(text, sizeof text, "#%02x%02x%02x", DacToPng(palette[at]), DacToPng(palette[at + 1]),
                DacToPng(palette[at + 2]));
  return text;
}

std::string Png(const ScreenImage& image) {
  const PngPalette768 palette = PngPaletteOf(image.palette);
  const codec::PngBytes png =
      codec::EncodePngIndexed(format::kScreenWidth, format::kScreenHeight, image.pixels, palette);
  // The exception leaves Build as well, so one picture that fails to encode means no site at all,
  // not a site with a broken image.
  if (!png.error.empty()) {
    throw ToolFailure{"cannot encode a picture: " + png.error};
  }
  // The string serves as a byte container here: PNG data holds zero bytes, so it must be handled
  // by its size and not as a C string.
  return {png.bytes.begin(), png.bytes.end()};
}

// The ink runs of a line as HTML: the caller's ink as it is, an escape's
// ink as a span of that palette entry's colour, ink 0 (which draws
// nothing) as transparent text that can still be selected and found.
std::string LineContent(const ScreenLine& line, const std::array<uint8_t, 768>& palette) {
  std::string html;
  for (const InkRun& run : InkRuns(line.text)) {
    // Text is escaped run by run and the span tags are added around the result, so markup in a
    // line's own text stays text.
    if (!run.ink) {
      html += HtmlFromCp866(run.text);
    } else if (*run.ink == 0) {
      html += "<span class=\"i0\">" + HtmlFromCp866(run.text) + "</span>";
    } else {
      html +=
          "<span style=\"color:" + Colour(palette, *run.ink) + "\">" + HtmlFromCp866(run.text) + "</span>";
    }
  }
  return html;
}

// A zone's edges are not part of it. With x1 = 10 and x2 = 20 the link starts at 11 and is 9 wide,
// covering 11 to 19. href and label go in unescaped, so callers must pass text that is fit for an
// attribute. The link has no content of its own, which is why the label is given as title and
// aria-label.
std::string ZoneLink(const format::Zone& zone, const std::string& href, const std::string& label) {
  return "<a class=\"zone\" href=\"" + href + "\" style=\"" + Position(zone.x1 + 1, zone.y1 + 1) +
         ";width:" + Percent(zone.x2 - zone.x1 - 1, format::kScreenWidth) +
         ";height:" + Percent(zone.y2 - zone.y1 - 1, format::kScreenHeight) + "\" title=\"" + label +
         "\" aria-label=\"" + label + "\"></a>\n";
}

// What Band and Pager both read, so the zones on the picture and the links below it lead to the
// same places. Both write up and upLabel without testing them, so these must be set; the other
// strings may stay empty. All of them are inserted as HTML without further escaping.
struct Navigation {
  std::string previous;  // hrefs; empty: none
  std::string next;
  std::string up;
  std::string upLabel;
  std::string place;  // "page 2 of 3", or empty
};

// One reader screen: picture, lines, counter, band zones.
class ScreenBox {
 public:
  // Keeps references to both arguments, so they must outlive the box. The page methods below
  // create it as a local and pass the builder's own members.
  ScreenBox(const ExportedIssue& issue, const std::string& language) : issue_(issue), language_(language) {}

  // barClass is an extra class for lines that are links, chosen by the kind of page; an empty one
  // adds nothing.
  void Lines(const ScreenPage& page, const char* barClass) {
    for (const ScreenLine& line : page.lines) {
      // A line that is empty or consists of colour escapes alone has nothing to show, and would
      // otherwise leave an empty element or an empty link.
      if (WithoutEscapes(line.text).empty()) {
        continue;
      }
      const std::string style = " style=\"" + Position(line.x, line.y) + "\"";
      const std::string content = LineContent(line, issue_.reader.palette);
      // A line may name a gallery the file lacks. It then stays plain text with an explaining
      // tooltip, since a link would lead to a page that is not built. An existing gallery has at
      // least a page 1, so that target holds.
      if (line.link && issue_.HasGallery(line.gallery)) {
        Append(html_, {"<a class=\"t ", barClass, "\" href=\"", GalleryPage(line.gallery, 1), "\"", style,
                       ">", content, "</a>\n"});
      } else if (line.link) {
        Append(html_, {"<div class=\"t\"", style, " title=\"gallery ", std::to_string(line.gallery),
                       " is not in the file\">", content, "</div>\n"});
      } else {
        Append(html_, {"<div class=\"t\"", style, ">", content, "</div>\n"});
      }
    }
  }

  void Counter(int page, int pages) {
    // The wording is UTF-8 in the source already, so it must not go through HtmlFromCp866 like the
    // issue's lines do.
    html_ += "<div class=\"t\" style=\"" + Position(format::kCounterTextX, format::kCounterTextY) +
             "\">Страницы:[" + std::to_string(page) + "/" + std::to_string(pages) + "]</div>\n";
  }

  // The exit zone is a parameter because the contents lists use a different one from the paged
  // texts and galleries. On the first or last page the matching href is empty and that zone gets
  // no link.
  void Band(const Navigation& navigation, const format::Zone& exit) {
    if (!navigation.previous.empty()) {
      html_ += ZoneLink(format::kPageZones.backward, navigation.previous, "previous page");
    }
    if (!navigation.next.empty()) {
      html_ += ZoneLink(format::kPageZones.forward, navigation.next, "next page");
    }
    html_ += ZoneLink(exit, navigation.up, "exit: " + navigation.upLabel);
  }

  // The background goes in first and the collected elements after it. Lines, Counter and Band only
  // append to html_, so their call order is the order of the elements in the page.
  [[nodiscard]] std::string Html() const {
    return "<div class=\"screen\" lang=\"" + HtmlFromUtf8(language_) + "\">\n<img class=\"bg\" src=\"" +
           std::string{kScreenPng} + "\" width=\"640\" height=\"480\" alt=\"\">\n" + html_ + "</div>\n";
  }

 private:
  const ExportedIssue& issue_;
  const std::string& language_;
  std::string html_;
};

// Uses the same tests for empty strings as Band. A contents page sets neither previous, next nor
// place, so its bar holds the up link alone.
std::string Pager(const Navigation& navigation) {
  std::string html = "<nav class=\"pager\">\n";
  if (!navigation.previous.empty()) {
    html += "<a rel=\"prev\" href=\"" + navigation.previous + "\">&#8249; previous</a>\n";
  }
  if (!navigation.place.empty()) {
    html += "<span>" + navigation.place + "</span>\n";
  }
  if (!navigation.next.empty()) {
    html += "<a rel=\"next\" href=\"" + navigation.next + "\">next &#8250;</a>\n";
  }
  html += "<a class=\"up\" href=\"" + navigation.up + "\">&#8593; " + navigation.upLabel + "</a>\n</nav>\n";
  return html;
}

// issueTitle and heading must be HTML already. A heading can carry tags from InIssueLanguage, and
// a title element takes text only, so they are stripped there and kept in the page header. Any
// bodyClass other than "page" drops that header.
std::string Document(const std::string& issueTitle, const std::string& heading, const std::string& body,
                     const std::string& bodyClass = "page") {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
         WithoutTags(heading) + " &#8212; " + issueTitle +
         "</title>\n<link rel=\"stylesheet\" href=\"style.css\">\n</head>\n<body class=\"" + bodyClass +
         "\">\n" +
         (bodyClass == "page" ? "<header class=\"top\"><a href=\"index.html\">" + issueTitle +
                                    "</a> &#8250; " + heading + "</header>\n"
                              : std::string{}) +
         "<main>\n" + body + "</main>\n</body>\n</html>\n";
}

// page matters for the linked text alone; a contents list has one page and is found by its text
// number. kMenu leaves the switch and takes the return below it, in ReferrerLabel too.
std::string ReferrerHref(const Referrer& referrer) {
  switch (referrer.kind) {
    case Referrer::Kind::kLinkedText:
      return LinkedPage(referrer.page);
    case Referrer::Kind::kContents:
      return ContentsPage(referrer.text);
    case Referrer::Kind::kMenu:
      break;
  }
  return kMenuHref;
}

// Contents are named by their menu item, which equals the text number: text 2 is opened by item 2,
// although its page is headed "Contents 1".
std::string ReferrerLabel(const Referrer& referrer) {
  switch (referrer.kind) {
    case Referrer::Kind::kLinkedText:
      return "linked text, page " + std::to_string(referrer.page);
    case Referrer::Kind::kContents:
      return "contents (menu item " + std::to_string(referrer.text) + ")";
    case Referrer::Kind::kMenu:
      break;
  }
  return "main menu";
}

// The issue's own colours, then the front end's style sheet (web/site/style.css).
std::string StyleSheet(const ExportedIssue& issue) {
  // The colours are taken from the reader screen's palette, the same one that colours the escapes
  // in the lines, and are put ahead of the common style sheet as custom properties.
  const std::array<uint8_t, 768>& palette = issue.reader.palette;
  return "/* dovrel-tool export: the issue's screens as HTML. */\n"
         ":root {\n"
         "  --ink: " +
         Colour(palette, format::kTextInk) +
         ";       /* colour 194 of picture 1: the text */\n"
         "  --bar-ink: " +
         Colour(palette, format::kBarInk) +
         ";   /* colour 1: a pointed line's text */\n"
         "  --bar-paper: " +
         Colour(palette, format::kBarPaper) +
         "; /* colour 193: its bar */\n"
         "  color-scheme: dark;\n"
         "}\n" +
         std::string{kSiteStyle};
}

std::string MenuScript() {
  // Image maps do not scale with their picture: the script fits the zones to it.
  return "<script>\n" + std::string{kSiteMenuScript} + "</script>\n";
}

// Serves for one Build. The issue is held by reference and must outlive the builder; title and
// language are copies. The title is escaped in the constructor and must not be escaped again,
// while language_ stays raw because ScreenBox escapes it when it writes the attribute.
class SiteBuilder {
 public:
  SiteBuilder(const ExportedIssue& issue, const std::string& title, const std::string& language)
      : issue_(issue), title_(HtmlFromUtf8(title)), language_(language) {}

  SiteFiles Build() {
    files_["style.css"] = StyleSheet(issue_);
    files_["issue.txt"] = IssuePlainText(issue_);
    files_[kTitlePng] = Png(issue_.title);
    files_[kMenuPng] = Png(issue_.menu);
    files_[kScreenPng] = Png(issue_.reader);
    for (size_t i = 0; i < issue_.otherPictures.size(); ++i) {
      // Pictures 1 to 3 are the reader, menu and title screens, so otherPictures[0] is picture 4
      // and becomes pictures/picture-04.png. Index adds the same 4 for its links.
      files_[PicturePng(static_cast<int>(i) + 4)] = Png(issue_.otherPictures[i]);
    }
    Index();
    LinkedText();
    for (const IssueText& list : issue_.contents) {
      Contents(list);
    }
    for (const IssueGallery& gallery : issue_.galleries) {
      Gallery(gallery);
    }
    // files_ is a member, so a plain return would copy the whole map. The move leaves the builder
    // without its files.
    return std::move(files_);
  }

 private:
  // Items 2 and 3 open the texts of the same number. The fallbacks are fragments within
  // index.html, so these hrefs fit that page only: without gallery 12, item 4 stays at the menu,
  // and item 5 returns to the cover.
  std::string MenuItemHref(int item) const {
    switch (item) {
      case 1:
        return LinkedPage(1);
      case 2:
      case 3:
        return ContentsPage(item);
      case 4:
        return issue_.HasGallery(format::kMenuGallery) ? GalleryPage(format::kMenuGallery, 1) : "#menu";
      default:
        return "#cover";
    }
  }

  std::string MenuItemLabel(int item) const {
    switch (item) {
      case 1:
        return "Linked text";
      case 2:
      case 3:
        return "Contents " + std::to_string(item - 1);
      case 4:
        return issue_.HasGallery(format::kMenuGallery) ? "Gallery 12" : "Gallery 12 (not in the file)";
      default:
        return "Exit (back to the cover)";
    }
  }

  // The menu appears twice, as zones on the picture and as a list, and both loops use MenuItemHref
  // and MenuItemLabel so that they cannot drift apart.
  void Index() {
    std::string body =
        "<section id=\"cover\"><a href=\"#menu\"><img class=\"picture\" src=\"" + std::string{kTitlePng} +
        "\" width=\"640\" height=\"480\" alt=\"The title picture: open the menu\"></a></section>\n"
        "<section id=\"menu\">\n<img class=\"picture\" id=\"menu-picture\" src=\"" +
        std::string{kMenuPng} +
        "\" width=\"640\" height=\"480\" usemap=\"#menu-zones\" alt=\"The main menu\">\n"
        "<map name=\"menu-zones\">\n";
    for (int item = 1; item <= 5; ++item) {
      // The zone's inside: x1 < x < x2, y1 < y < y2.
      const format::Zone& zone = format::MenuZones[static_cast<size_t>(item - 1)].zone;
      // The right and bottom values are x2 and y2 themselves because they mark the rectangle's far
      // edge: x1 = 10 and x2 = 20 give 11 to 20, which spans the pixels 11 to 19.
      body += "<area shape=\"rect\" coords=\"" + std::to_string(zone.x1 + 1) + "," +
              std::to_string(zone.y1 + 1) + "," + std::to_string(zone.x2) + "," + std::to_string(zone.y2) +
              "\" href=\"" + MenuItemHref(item) + "\" alt=\"" + MenuItemLabel(item) + "\">\n";
    }
    body += "</map>\n</section>\n<div class=\"lists\">\n<h2>Menu</h2>\n<ol>\n";
    for (int item = 1; item <= 5; ++item) {
      body += "<li><a href=\"" + MenuItemHref(item) + "\">" + MenuItemLabel(item) + "</a></li>\n";
    }
    body += "</ol>\n<h2 id=\"galleries\">Galleries</h2>\n<ol>\n";
    // The value attribute makes the list show the gallery's own number. A label is still code page
    // 866 and is converted here; without one the number serves as the name. Galleries without
    // referrers have this list as their up target.
    for (const IssueGallery& gallery : issue_.galleries) {
      const std::string label = GalleryLabel(gallery);
      body += "<li value=\"" + std::to_string(gallery.number) + "\"><a href=\"" +
              GalleryPage(gallery.number, 1) + "\">" +
              (label.empty() ? "Gallery " + std::to_string(gallery.number)
                             : InIssueLanguage(HtmlFromCp866(label), language_)) +
              "</a>" + (gallery.referrers.empty() ? " (not linked)" : "") + "</li>\n";
    }
    body += "</ol>\n";
    if (!issue_.otherPictures.empty()) {
      body += "<h2>Other pictures</h2>\n<ol start=\"4\">\n";
      for (size_t i = 0; i < issue_.otherPictures.size(); ++i) {
        const std::string png = PicturePng(static_cast<int>(i) + 4);
        body += "<li><a href=\"" + png + "\">Picture " + std::to_string(i + 4) + "</a></li>\n";
      }
      body += "</ol>\n";
    }
    body +=
        "<h2>Plain text</h2>\n<p>The whole issue as one text file: <a href=\"issue.txt\">issue.txt</a>.</p>\n"
        "</div>\n" +
        MenuScript();
    // The body class "index" leaves out the header, which would only link this page to itself.
    files_["index.html"] = Document(title_, "Cover and menu", body, "index");
  }

  void LinkedText() {
    const IssueText& text = issue_.linked;
    // ReadText supplies at least one page even for a missing text, so linked-1.html, the target of
    // menu item 1, gets built.
    const int pages = static_cast<int>(text.pages.size());
    for (int p = 1; p <= pages; ++p) {
      Navigation navigation;
      // On page 2 of 3 this gives linked-1.html and linked-3.html; at either end the string stays
      // empty and the link is left out.
      navigation.previous = p > 1 ? LinkedPage(p - 1) : "";
      navigation.next = p < pages ? LinkedPage(p + 1) : "";
      navigation.up = kMenuHref;
      navigation.upLabel = "menu";
      navigation.place = "page " + std::to_string(p) + " of " + std::to_string(pages);
      ScreenBox box(issue_, language_);
      box.Lines(text.pages[static_cast<size_t>(p - 1)], "bar35");
      box.Counter(p, pages);
      box.Band(navigation, format::kPageZones.exit);
      const std::string heading = "Linked text" + (pages > 1 ? ", page " + std::to_string(p) : std::string{});
      files_[LinkedPage(p)] = Document(title_, heading, box.Html() + Pager(navigation));
    }
  }

  void Contents(const IssueText& list) {
    Navigation navigation;
    navigation.up = kMenuHref;
    navigation.upLabel = "menu";
    ScreenBox box(issue_, language_);
    // front() relies on ReadText giving a text at least one page, present or not. The list does
    // not continue on further pages, hence the fixed 1/1 counter.
    box.Lines(list.pages.front(), "bar76");
    box.Counter(1, 1);
    box.Band(navigation, format::kContentsExitZone);
    files_[ContentsPage(list.number)] =
        Document(title_, "Contents " + std::to_string(list.number - 1), box.Html() + Pager(navigation));
  }

  void Gallery(const IssueGallery& gallery) {
    const int pages = static_cast<int>(gallery.pages.size());
    const std::string label = GalleryLabel(gallery);
    std::string from;
    if (!gallery.referrers.empty()) {
      // Each page that opens it once, however many of its lines do.
      std::vector<std::string> hrefs;
      for (const Referrer& referrer : gallery.referrers) {
        const std::string href = ReferrerHref(referrer);
        // Two referrers are the same place if their hrefs match. hrefs also tells whether this is
        // the first entry, which opens the paragraph, so the push has to come after the text is
        // added.
        if (std::find(hrefs.begin(), hrefs.end(), href) == hrefs.end()) {
          from += (hrefs.empty() ? "<p class=\"from\">Opened from: " : ", ") + std::string{"<a href=\""} +
                  href + "\">" + ReferrerLabel(referrer) + "</a>";
          hrefs.push_back(href);
        }
      }
      from += "</p>\n";
    }
    for (int p = 1; p <= pages; ++p) {
      Navigation navigation;
      navigation.previous = p > 1 ? GalleryPage(gallery.number, p - 1) : "";
      navigation.next = p < pages ? GalleryPage(gallery.number, p + 1) : "";
      // The way back is the first referrer. They are noted in the order linked text, contents,
      // menu, so gallery 12 returns to the menu only if no line of a text opens it.
      if (gallery.referrers.empty()) {
        navigation.up = "index.html#galleries";
        navigation.upLabel = "all galleries";
      } else {
        navigation.up = ReferrerHref(gallery.referrers.front());
        navigation.upLabel = ReferrerLabel(gallery.referrers.front());
      }
      navigation.place = "page " + std::to_string(p) + " of " + std::to_string(pages);
      ScreenBox box(issue_, language_);
      box.Lines(gallery.pages[static_cast<size_t>(p - 1)], "");
      box.Counter(p, pages);
      box.Band(navigation, format::kPageZones.exit);
      std::string heading = "Gallery " + std::to_string(gallery.number);
      if (!label.empty()) {
        heading += ": " + InIssueLanguage(HtmlFromCp866(label), language_);
      }
      if (pages > 1) {
        heading += ", page " + std::to_string(p);
      }
      files_[GalleryPage(gallery.number, p)] =
          Document(title_, heading, box.Html() + Pager(navigation) + from);
    }
  }

  const ExportedIssue& issue_;
  std::string title_;
  std::string language_;
  SiteFiles files_;
};

}  // namespace

// Apply it once: a second pass would turn &lt; into &amp;lt;. Both kinds of quote are replaced, so
// the result fits an attribute in either.
std::string HtmlFromUtf8(std::string_view utf8) {
  std::string html;
  // Going byte by byte is sound for UTF-8, since the bytes of a multi-byte character are all 0x80
  // or above and match no case. The cast to unsigned char keeps them from comparing as negative,
  // which would turn them into spaces.
  for (const char c : utf8) {
    switch (c) {
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '&':
        html += "&amp;";
        break;
      case '"':
        html += "&quot;";
        break;
      case '\'':
        html += "&#39;";
        break;
      default:
        // No control character reaches a page (ShownUtf8 turns them into
        // glyphs; a title given on the command line might hold one).
        html += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
  }
  return html;
}

std::string HtmlFromCp866(std::string_view cp866) {
  // The conversion must come first: escaping the raw bytes would replace control codes with spaces
  // before they could become glyphs.
  return HtmlFromUtf8(ShownUtf8(cp866));
}

SiteFiles BuildSite(const ExportedIssue& issue, const std::string& title, const std::string& language) {
  return SiteBuilder(issue, title, language).Build();
}

}  // namespace dovrel::tool
