/*
 * Takes one mouse reading per call and compares it with the one before, which the caller keeps.
 */
#include "screens/MousePoll.h"

namespace dovrel::screens {

bool ReadMouseNews(input::Mouse& mouse, host::Host& host, input::MouseState& previous, ButtonNews buttons) {
  previous = mouse.state;
  mouse.ReadMouse();
  const input::MouseState& now = mouse.state;
  // A button held through two readings is news under kDown but not under kChanged.
  const bool buttonNews = buttons == ButtonNews::kDown
                              ? now.left != 0 || now.right != 0
                              : now.left != previous.left || now.right != previous.right;
  return now.x != previous.x || now.y != previous.y || buttonNews || host.KeyWaiting();
}

}  // namespace dovrel::screens
