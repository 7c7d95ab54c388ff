// Buffers with guard bytes on both sides. Under AddressSanitizer the guards are poisoned, so any
// read or write into them stops the test at once; in every build the guards' pattern is checked
// afterwards, which catches stray writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define GFX_TEST_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define GFX_TEST_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define GFX_TEST_POISON(p, n) ((void)(p), (void)(n))
#define GFX_TEST_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

template <typename T>
class Guarded {
 public:
  static const size_t kGuard = 64;  // bytes on each side
  static const uint8_t kPattern = 0xA5;

  // offset shifts the data by some bytes to test unaligned buffers.
  explicit Guarded(size_t count, size_t offset = 0)
      : count_(count), offset_(offset), raw_(kGuard * 2 + offset + count * sizeof(T) + 16) {
    // The data starts zeroed; only the guards get the pattern.
    data_ = (T*)(raw_.data() + kGuard + offset_);
    for (uint8_t* p = raw_.data(); p < (uint8_t*)data_; p++) *p = kPattern;
    for (uint8_t* p = After(); p < raw_.data() + raw_.size(); p++) *p = kPattern;
    GFX_TEST_POISON(raw_.data(), kGuard + offset_);
    GFX_TEST_POISON(After(), raw_.size() - (After() - raw_.data()));
  }
  ~Guarded() { GFX_TEST_UNPOISON(raw_.data(), raw_.size()); }
  Guarded(const Guarded&) = delete;
  Guarded& operator=(const Guarded&) = delete;

  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }
  size_t size() const { return count_; }
  size_t bytes() const { return count_ * sizeof(T); }

  // True while no byte around the data has changed.
  bool GuardsIntact() {
    GFX_TEST_UNPOISON(raw_.data(), raw_.size());
    bool ok = true;
    for (uint8_t* p = raw_.data(); p < (uint8_t*)data_; p++) ok &= *p == kPattern;
    for (uint8_t* p = After(); p < raw_.data() + raw_.size(); p++) ok &= *p == kPattern;
    GFX_TEST_POISON(raw_.data(), kGuard + offset_);
    GFX_TEST_POISON(After(), raw_.size() - (After() - raw_.data()));
    return ok;
  }

  void Fill(T value) {
    for (size_t i = 0; i < count_; i++) data_[i] = value;
  }
  void Randomize(std::mt19937& rng) {
    uint8_t* p = (uint8_t*)data_;
    for (size_t i = 0; i < bytes(); i++) p[i] = (uint8_t)rng();
  }
  std::vector<T> Copy() const { return std::vector<T>(data_, data_ + count_); }

 private:
  uint8_t* After() { return (uint8_t*)(data_ + count_); }
  size_t count_, offset_;
  std::vector<uint8_t> raw_;
  T* data_;
};

// Makes a view of the given size current (its own buffer, pitch = width) for the tests that
// depend on the GBL_ sizes.
#include "video/view.h"
inline View* MakeCurrentView(int32_t width, int32_t height) {
  View* v = VIEW_Create(width, height, width / 2, height / 2, width, nullptr);
  VIEW_Set(v);
  return v;
}
