/*
 * Reads where a window sits and how it is framed by running xwininfo and xprop and scanning their
 * text reports. output_of runs a tool with a 20-second limit and keeps its output only on exit
 * status 0. number_after and area_in pick labelled integers out of that output. client_area and
 * screen_area read xwininfo for one window or the root, and window_view adds the frame extents
 * from xprop.
 */
#include "tests/support/window_view.h"

#include <stdio.h>

#include <chrono>

#include "tests/support/child_process.h"

namespace zelvora::test_support {
namespace {

// What `argv` printed, when it ran to a successful end.
std::optional<std::string> output_of(std::vector<std::string> argv) {
  const ProgramRun run =
      run_program(std::move(argv), environment(), std::chrono::seconds(20));
  // A nonzero status, such as for an unknown window id, gives nothing, so callers treat it as
  // "cannot tell".
  if (run.exit_status != 0) return std::nullopt;
  return run.out;
}

// The integer after `label` in `text`.
std::optional<int> number_after(const std::string& text,
                                const std::string& label) {
  const size_t at = text.find(label);
  int value = 0;
  // Only the first occurrence of the label counts, and " %d" skips the blanks after it, so "Width:
  // 640" gives 640.
  if (at == std::string::npos ||
      sscanf(text.c_str() + at + label.size(), " %d", &value) != 1) {
    return std::nullopt;
  }
  return value;
}

// The area that xwininfo's report `info` describes.
std::optional<ScreenBox> area_in(const std::optional<std::string>& info) {
  if (!info) return std::nullopt;
  const std::optional<int> x = number_after(*info, "Absolute upper-left X:");
  const std::optional<int> y = number_after(*info, "Absolute upper-left Y:");
  const std::optional<int> width = number_after(*info, "Width:");
  const std::optional<int> height = number_after(*info, "Height:");
  // One missing field makes the whole area nothing rather than a partial box.
  if (!x || !y || !width || !height) return std::nullopt;
  return ScreenBox{*x, *y, *width, *height};
}

}  // namespace

std::optional<ScreenBox> client_area(const std::string& id) {
  return area_in(output_of({"xwininfo", "-id", id}));
}

std::optional<ScreenBox> screen_area() {
  return area_in(output_of({"xwininfo", "-root"}));
}

std::optional<WindowView> window_view(const std::string& id) {
  const std::optional<ScreenBox> client = client_area(id);
  const std::optional<std::string> extents =
      output_of({"xprop", "-id", id, "_NET_FRAME_EXTENTS"});
  // Both tools run before either result is checked, and a failure of either gives nothing.
  if (!client || !extents) return std::nullopt;
  // The numbers are read after the first '=', so "= 1, 1, 20, 4" gives left 1, right 1, top 20 and
  // bottom 4.
  const size_t equals = extents->find('=');
  WindowView view;
  view.client = *client;
  // The property lists left, right, top, bottom.
  if (equals == std::string::npos ||
      sscanf(extents->c_str() + equals + 1, " %d, %d, %d, %d", &view.left,
             &view.right, &view.top, &view.bottom) != 4) {
    return std::nullopt;
  }
  return view;
}

}  // namespace zelvora::test_support
