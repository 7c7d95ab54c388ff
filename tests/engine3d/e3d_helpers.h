// Shared fixtures of the 3D engine tests: a view with guard bands, error capture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/memory.h"
#include "video/view.h"

// A width x height view whose rows sit inside a larger buffer: guard columns on both sides
// and guard rows above and below, all filled with a pattern that drawing must not touch.
class GuardedView {
 public:
  static constexpr uint32_t kGuardPixel = 0xA5C3E1F7u;
  GuardedView(int32_t width, int32_t height, int32_t guard = 8)
      : width_(width), height_(height), guard_(guard), pitch_(width + 2 * guard),
        buffer_((size_t)pitch_ * (height + 2 * guard), kGuardPixel) {
    for (int32_t y = 0; y < height; y++)
      for (int32_t x = 0; x < width; x++) at(x, y) = 0;
    view_ = VIEW_Create(width, height, width / 2, height / 2, pitch_,
                        buffer_.data() + (size_t)guard * pitch_ + guard);
    VIEW_Set(view_);
  }
  uint32_t& at(int32_t x, int32_t y) {
    return buffer_[(size_t)(y + guard_) * pitch_ + x + guard_];
  }
  void Clear(uint32_t v = 0) {
    for (int32_t y = 0; y < height_; y++)
      for (int32_t x = 0; x < width_; x++) at(x, y) = v;
  }
  // True when every guard pixel still holds the pattern.
  bool GuardsIntact() const {
    for (int32_t y = 0; y < height_ + 2 * guard_; y++)
      for (int32_t x = 0; x < pitch_; x++) {
        bool inside = y >= guard_ && y < guard_ + height_ && x >= guard_ && x < guard_ + width_;
        if (!inside && buffer_[(size_t)y * pitch_ + x] != kGuardPixel) return false;
      }
    return true;
  }
  // The view's pixels, row by row without the guards.
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < height_; y++)
      for (int32_t x = 0; x < width_; x++) out.push_back(at(x, y));
    return out;
  }
  int32_t Count(uint32_t value) {
    int32_t n = 0;
    for (int32_t y = 0; y < height_; y++)
      for (int32_t x = 0; x < width_; x++) n += at(x, y) == value;
    return n;
  }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  int32_t width_, height_, guard_, pitch_;
  std::vector<uint32_t> buffer_;
  View* view_;
};

// Collects the error reports made while it lives (and keeps them off stderr).
class ErrorCapture {
 public:
  ErrorCapture() {
    messages().clear();
    SYSWIN_SetErrorsQuiet(true);
    SYSWIN_SetErrorSink([](const char* m) { messages().push_back(m); });
  }
  ~ErrorCapture() {
    SYSWIN_SetErrorSink(nullptr);
    SYSWIN_SetErrorsQuiet(false);
  }
  static std::vector<std::string>& messages() {
    static std::vector<std::string> m;
    return m;
  }
  bool Saw(const std::string& text) const {
    for (const auto& m : messages())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
};
