#pragma once
// A visit of every screen of the small issue, for the tests that run whole
// magazines over damaged files and faults: the title; menu item 1 (the
// linked text, a link's gallery turned both ways, a page turn of the text
// and back); items 2 and 3 (a title's gallery); item 4 (gallery 12 turned
// twice and back); item 5 leaves. On damaged content some of it finds
// nothing to click; the script goes on regardless, and its end makes
// every screen unwind.

namespace dovrel::testing {

// Coordinates: menu items at (280, 140), (300, 180), (300, 220), (320, 270),
// (350, 320); the linked text's column at (300, 102), 17 pixels a row; the
// contents titles from y = 150; the page turns at x > 620 and x < 10, each
// armed by a movement the other way.
inline constexpr const char* kEveryScreen = R"(click left
wait 200
move 280 140
wait 20
click left
wait 400
move 320 125
wait 20
click left
wait 400
move 600 200
move 590 200
move 630 200
wait 400
move 20 200
move 25 200
move 5 200
wait 400
click right
wait 400
move 400 300
move 630 300
wait 400
move 300 300
move 5 300
wait 400
key esc
wait 300
move 300 180
wait 20
click left
wait 400
move 100 155
wait 20
click left
wait 400
move 600 200
move 630 200
wait 400
click right
wait 400
key esc
wait 300
move 300 220
wait 20
click left
wait 400
move 100 172
wait 20
click left
wait 400
click right
wait 400
key esc
wait 300
move 320 270
wait 20
click left
wait 400
move 600 200
move 630 200
wait 400
move 600 200
move 630 200
wait 400
move 20 200
move 5 200
wait 400
key esc
wait 300
move 350 320
wait 20
click left
wait 400
)";

// The script's waits add up to about this much virtual time; a run over it
// takes less than this plus the fades and turns it triggers.
inline constexpr unsigned kEveryScreenBoundMs = 60000;

}  // namespace dovrel::testing
