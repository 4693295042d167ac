/*
 * Builds a ten-channel S3M song from chord names and short melody strings. Each section's settings
 * become one pattern of four 16-row bars: pad, bell and bass are worked out from the bar's chord,
 * drums from the bar number, and the melody is laid over them last. Notes are written straight
 * into pattern cells, where a later note replaces an earlier one, so the order of writes matters;
 * a second effect in a cell throws instead. Play order, speed, tempo and the loop jump are added
 * once the patterns exist.
 */
#include "Composition.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Instruments.h"

namespace dovrel::demo::music {

using namespace authoring::s3m;

namespace {

// Channels.
constexpr int kLead = 0;
constexpr int kBell = 1;
// The first of three adjacent channels: the pad's voices are addressed as kPad + 0 to 2, so the
// bass cannot start before 5.
constexpr int kPad = 2;  // 2, 3, 4
constexpr int kBass = 5;
constexpr int kKick = 6;
constexpr int kSnare = 7;
constexpr int kHats = 8;
constexpr int kCrash = 9;
constexpr int kChannels = 10;

// Instruments (sample numbers from 1).
constexpr uint8_t kLeadSound = 1;
constexpr uint8_t kBellSound = 2;
constexpr uint8_t kPadSound = 3;
constexpr uint8_t kBassSound = 4;
constexpr uint8_t kKickSound = 5;
constexpr uint8_t kSnareSound = 6;
constexpr uint8_t kClosedHatSound = 7;
constexpr uint8_t kOpenHatSound = 8;
constexpr uint8_t kCrashSound = 9;

constexpr int kRowsPerBar = 16;

// A MIDI-style key number (60 = middle C) as an S3M note.
uint8_t NoteOf(int key) {
  // Octaves here are one less than key / 12: key 60 gives Note(4, 0) and key 69 gives Note(4, 9).
  return Note(key / 12 - 1, key % 12);
}

// "A4", "G#4", "Bb3" as a key number.
int KeyOf(const std::string& name) {
  // Indexed by letter, so the table starts at A, but the octave number changes at C: B4 is 71 and
  // C5 is 72.
  static constexpr std::array<int, 7> kSemitones = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') {
    throw std::invalid_argument("bad note name: " + name);
  }
  int semitone = kSemitones[static_cast<size_t>(name[0] - 'A')];
  size_t at = 1;
  if (name[at] == '#') {
    ++semitone;
    ++at;
  } else if (name[at] == 'b') {
    --semitone;
    ++at;
  }
  // The octave is a single digit. For G#4 the semitone is 7 + 1 = 8, so the key is 5 * 12 + 8 =
  // 68.
  const int octave = name[at] - '0';
  return (octave + 1) * 12 + semitone;
}

// A chord's tones as semitones above C: "Am", "F", "E", "Dm", ...
std::vector<int> ChordTones(const std::string& name) {
  // KeyOf wants an octave digit, so "0" is appended, and % 12 drops the octave again. "Am" gives
  // {9, 0, 4}; the tones wrap at 12 and need not ascend.
  const int root =
      KeyOf(name.substr(0, name.size() > 1 && (name[1] == '#' || name[1] == 'b') ? 2 : 1) + "0") % 12;
  const bool minor = name.back() == 'm';
  return {root, (root + (minor ? 3 : 4)) % 12, (root + 7) % 12};
}

// The tone's key nearest above `low`.
int Above(int tone, int low) {
  // Steps down from low to the tone's pitch, at most 11 keys, then up an octave if that fell
  // short. Above(9, 55) goes to 45, then 57; Above(7, 55) is 55 itself, so low is included.
  int key = low - ((low - tone) % 12 + 12) % 12;
  while (key < low) {
    key += 12;
  }
  return key;
}

// One pattern's worth of settings. Bars count from 0 to 3, so a first bar of 4 keeps that part out
// of the whole section. Designated initializers must follow the order of these fields.
struct Section {
  std::array<const char*, 4> chords;
  const char* melody;  // notes with lengths in rows ("E5:4", "-:4" a rest), bars split by |; empty: none
  bool bellDoublesMelody = false;  // instead of arpeggios
  int firstBassBar = 0;
  int firstHatsBar = 0;
  int firstDrumsBar = 0;
  bool halfTime = false;
  bool fill = true;
  bool crash = true;
  uint8_t padVolume = 16;
};

// Replaces the note, instrument and volume but leaves any effect in the cell alone, so notes and
// effects can be set in either order.
void Put(Pattern& pattern, int row, int channel, uint8_t instrument, int key, uint8_t volume) {
  Cell& cell = pattern.At(row, channel);
  cell.note = NoteOf(key);
  cell.instrument = instrument;
  cell.volume = volume;
}

void SetEffect(Pattern& pattern, int row, int channel, Effect effect, uint8_t info) {
  Cell& cell = pattern.At(row, channel);
  if (cell.effect != Effect::kNone) {
    throw std::logic_error("two effects in one cell");
  }
  cell.effect = effect;
  cell.info = info;
}

// Lays out a melody line; long notes get a gentle vibrato after their start.
void WriteMelody(Pattern& pattern, const std::string& line, int channel, uint8_t instrument, int transpose,
                 uint8_t volume, bool vibrato) {
  std::istringstream tokens(line);
  std::string token;
  int row = 0;
  while (tokens >> token) {
    if (token == "|") {
      // Checked at each bar line, so a wrong length is reported at its own bar even if a later one
      // would make up the total.
      if (row % kRowsPerBar != 0) {
        throw std::invalid_argument("a bar of the melody is not 16 rows: " + line);
      }
      continue;
    }
    const size_t colon = token.find(':');
    if (colon == std::string::npos) {
      throw std::invalid_argument("bad melody token: " + token);
    }
    const std::string name = token.substr(0, colon);
    const int length = std::stoi(token.substr(colon + 1));
    if (name == "-") {
      pattern.At(row, channel).note = kNoteCut;
    } else {
      Put(pattern, row, channel, instrument, KeyOf(name) + transpose, volume);
      if (vibrato && length >= 6) {
        // Starts three rows into the note: a note of length 6 gets the effect on its rows 3, 4 and
        // 5, and the next note's row stays free.
        for (int r = row + 3; r < row + length; ++r) {
          SetEffect(pattern, r, channel, Effect::kVibrato, 0x32);
        }
      }
    }
    row += length;
  }
  if (row != kRows) {
    throw std::invalid_argument("the melody does not fill 64 rows: " + line);
  }
}

Pattern WriteSection(const Section& section) {
  Pattern pattern(kChannels);
  // What each pad voice is sounding. -1 matches no key, so all three voices start in bar 0;
  // nothing is carried over from the previous section.
  std::array<int, 3> heldPad = {-1, -1, -1};
  for (int bar = 0; bar < 4; ++bar) {
    const int top = bar * kRowsPerBar;
    const std::vector<int> tones = ChordTones(section.chords[static_cast<size_t>(bar)]);
    const int root = tones[0];

    // Pad: a close voicing from G3 up; a tone held over from the last bar
    // sounds on instead of starting again.
    std::array<int, 3> voicing{};
    for (size_t i = 0; i < 3; ++i) {
      voicing[i] = Above(tones[i], 55);
    }
    // Sorting keeps each voice at its own height, so chords can be compared voice by voice. Am is
    // 57, 60, 64 and F sorts to 57, 60, 65: only the top voice is struck again.
    std::sort(voicing.begin(), voicing.end());
    for (size_t v = 0; v < 3; ++v) {
      if (voicing[v] != heldPad[v]) {
        Put(pattern, top, kPad + static_cast<int>(v), kPadSound, voicing[v], section.padVolume);
        heldPad[v] = voicing[v];
      }
    }

    // Bell arpeggios over the chord, up and down, accents on the beats.
    if (!section.bellDoublesMelody) {
      static constexpr std::array<int, 16> kSteps = {0, 1, 2, 3, 2, 1, 0, 1, 0, 1, 2, 3, 2, 1, 2, 1};
      // Unlike the pad, the bell keeps the root lowest, with the third and fifth sought above it
      // and the octave on top. Am gives 69, 72, 76, 81.
      const std::array<int, 4> keys = {Above(root, 64), Above(tones[1], Above(root, 64)),
                                       Above(tones[2], Above(root, 64)), Above(root, 64) + 12};
      for (int step = 0; step < 16; ++step) {
        Put(pattern, top + step, kBell, kBellSound,
            keys[static_cast<size_t>(kSteps[static_cast<size_t>(step)])], step % 4 == 0 ? 22 : 14);
      }
    }

    // Bass: a bouncing figure on the root, its octave and fifth.
    if (bar >= section.firstBassBar) {
      // The root lands between 33 and 44. For Am it is 33, so the figure plays 33, its octave 45
      // and its fifth 40.
      const int low = Above(root, 33);
      struct Hit {
        int row;
        int offset;
        uint8_t volume;
        bool shortNote;
      };
      static constexpr std::array<Hit, 7> kFigure = {{{0, 0, 38, false},
                                                      {3, 0, 28, true},
                                                      {6, 12, 32, true},
                                                      {8, 0, 38, false},
                                                      {10, 7, 30, false},
                                                      {12, 0, 34, false},
                                                      {14, 12, 28, true}}};
      for (const Hit& hit : kFigure) {
        Put(pattern, top + hit.row, kBass, kBassSound, low + hit.offset, hit.volume);
        // At the song's speed of 6 ticks a row, a cut after 4 ticks ends the note within its own
        // row; the other notes ring on until the next hit.
        if (hit.shortNote) {
          SetEffect(pattern, top + hit.row, kBass, Effect::kSpecial, 0xC4);  // cut after 4 ticks
        }
      }
    }

    // Drums.
    const bool lastBar = bar == 3;
    if (bar >= section.firstHatsBar) {
      for (int r = 0; r < kRowsPerBar; r += 2) {
        if (r == 14) {
          Put(pattern, top + r, kHats, kOpenHatSound, 60, 22);
        } else {
          // The closed hat is louder between the beats (rows 2, 6 and 10) than on them.
          Put(pattern, top + r, kHats, kClosedHatSound, 60, r % 4 == 2 ? 26 : 16);
        }
      }
    }
    if (bar >= section.firstDrumsBar) {
      Put(pattern, top, kKick, kKickSound, 60, 56);
      if (section.halfTime) {
        Put(pattern, top + 8, kSnare, kSnareSound, 60, 44);
        // The second and fourth bars get an extra kick, so the pattern repeats every two bars.
        if (bar % 2 == 1) {
          Put(pattern, top + 11, kKick, kKickSound, 60, 46);
        }
      } else {
        Put(pattern, top + 8, kKick, kKickSound, 60, 54);
        if (bar % 2 == 1) {
          Put(pattern, top + 10, kKick, kKickSound, 60, 44);
        }
        Put(pattern, top + 4, kSnare, kSnareSound, 60, 46);
        Put(pattern, top + 12, kSnare, kSnareSound, 60, 46);
      }
    }
    // The - 1 lets a roll lead into drums that only enter in the next section: the intro has
    // firstDrumsBar 4, yet rolls in bar 3. This must follow the regular drums, since the roll's
    // first hit replaces the snare on row 12, volume 46 becoming 30.
    if (lastBar && section.fill && bar >= section.firstDrumsBar - 1) {
      // A snare roll into the next section.
      static constexpr std::array<uint8_t, 4> kRoll = {30, 36, 42, 50};
      for (int i = 0; i < 4; ++i) {
        Put(pattern, top + 12 + i, kSnare, kSnareSound, 60, kRoll[static_cast<size_t>(i)]);
      }
    }
  }
  if (section.crash) {
    Put(pattern, 0, kCrash, kCrashSound, 60, 36);
  }
  // An empty melody has to be skipped here, because WriteMelody throws unless the line fills the
  // pattern.
  if (section.melody != nullptr && section.melody[0] != 0) {
    WriteMelody(pattern, section.melody, kLead, kLeadSound, 0, 50, true);
    if (section.bellDoublesMelody) {
      // An octave higher and quieter than the lead. The arpeggios were left out above, so the bell
      // channel is free.
      WriteMelody(pattern, section.melody, kBell, kBellSound, 12, 20, false);
    }
  }
  return pattern;
}

// The tune.
constexpr const char* kVerse1 =
    "A4:2 C5:2 E5:4 D5:2 C5:2 E5:4 | F5:4 E5:2 D5:2 C5:4 A4:4 | G4:2 C5:2 E5:4 G5:4 E5:2 D5:2 | D5:8 B4:4 "
    "-:4";
// In these lines the lengths in each bar must add up to 16, with four bars to a line and no note
// crossing a bar line.
constexpr const char* kVerse2 =
    "A4:2 C5:2 E5:4 D5:2 C5:2 A5:4 | A5:4 G5:2 F5:2 E5:4 C5:4 | D5:2 E5:2 F5:4 E5:2 D5:2 B4:4 | C5:4 B4:4 "
    "A4:8";
constexpr const char* kChorus1 =
    "C5:2 F5:2 A5:4 G5:2 F5:2 A5:4 | B5:4 A5:2 G5:2 D5:4 G5:4 | G5:4 E5:2 B4:2 E5:6 D5:2 | C5:4 A4:2 C5:2 "
    "E5:8";
constexpr const char* kChorus2 =
    "A5:4 G5:2 F5:2 C5:4 F5:4 | G5:4 A5:2 B5:2 D6:4 B5:4 | C6:8 G5:4 E5:4 | D5:4 E5:2 D5:2 C5:8";
constexpr const char* kBridge1 = "F5:8 E5:4 D5:4 | E5:12 -:4 | A4:4 C5:4 F5:4 E5:4 | D5:12 -:4";
// G#4 is the major third of the E chord that bridge2 has in its last bar; the melody and the
// chords have to be changed together.
constexpr const char* kBridge2 = "F5:8 A5:4 G5:4 | E5:12 -:4 | F5:4 E5:4 D5:4 C5:4 | B4:8 G#4:4 B4:4";

}  // namespace

Song WinterNight() {
  Song song;
  song.title = "Skvol #4: Winter night";
  song.channels = kChannels;
  song.initialSpeed = 6;
  song.initialTempo = 125;
  song.globalVolume = 64;
  song.masterVolume = 52;
  //           lead bell pad pad pad bass kick snare hats crash
  song.pan = {7, 11, 3, 12, 7, 7, 7, 8, 10, 5};
  // The order must match the sample numbers above, which count from 1: Lead() is sample 1 and
  // Crash() sample 9.
  song.samples = {Lead(), Bell(), Pad(), Bass(), Kick(), Snare(), ClosedHat(), OpenHat(), Crash()};

  // The parts enter one by one: pad and bell at once, hats in bar 1, bass in bar 2, and of the
  // drums only the closing roll.
  const Section intro{.chords = {"Am", "F", "C", "G"},
                      .melody = "",
                      .firstBassBar = 2,
                      .firstHatsBar = 1,
                      .firstDrumsBar = 4,
                      .crash = false,
                      .padVolume = 18};
  // Fill and crash work across sections: one that ends with a roll is followed by one that opens
  // with a crash, including the jump from the last chorus back to this verse.
  const Section verse1{.chords = {"Am", "F", "C", "G"}, .melody = kVerse1, .fill = false};
  const Section verse2{.chords = {"Am", "F", "G", "Am"}, .melody = kVerse2, .crash = false};
  const Section chorus1{.chords = {"F", "G", "Em", "Am"}, .melody = kChorus1, .fill = false, .padVolume = 20};
  const Section chorus2{.chords = {"F", "G", "C", "C"}, .melody = kChorus2, .crash = false, .padVolume = 20};
  const Section bridge1{
      .chords = {"Dm", "Am", "F", "G"}, .melody = kBridge1, .halfTime = true, .fill = false};
  const Section bridge2{
      .chords = {"Dm", "Am", "F", "E"}, .melody = kBridge2, .halfTime = true, .crash = false};
  Section verse3 = verse1;
  verse3.bellDoublesMelody = true;
  Section verse4 = verse2;
  verse4.bellDoublesMelody = true;
  Section chorus3 = chorus1;
  chorus3.bellDoublesMelody = true;
  Section chorus4 = chorus2;
  chorus4.bellDoublesMelody = true;

  // The position here is both pattern number and order number. A section inserted before verse1
  // would shift the loop target set below.
  const std::vector<const Section*> sections = {&intro,   &verse1, &verse2, &chorus1, &chorus2, &bridge1,
                                                &bridge2, &verse3, &verse4, &chorus3, &chorus4};
  for (const Section* section : sections) {
    song.patterns.push_back(WriteSection(*section));
  }
  for (size_t i = 0; i < song.patterns.size(); ++i) {
    song.orders.push_back(static_cast<uint8_t>(i));
  }
  // Speed and tempo also as effects on the first row, and after the last
  // chorus back to the first verse (order 1): the intro plays once.
  SetEffect(song.patterns.front(), 0, kCrash, Effect::kSetSpeed, 6);
  // Goes in the kick's column because the crash cell on this row already holds the speed effect,
  // and a cell takes only one.
  SetEffect(song.patterns.front(), 0, kKick, Effect::kSetTempo, 125);
  // Placed on the last row so that the whole pattern plays before the jump.
  SetEffect(song.patterns.back(), kRows - 1, kCrash, Effect::kJumpToOrder, 1);
  return song;
}

}  // namespace dovrel::demo::music
