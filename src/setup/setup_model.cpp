/*
 * Keeps the setup dialog's choices apart from any drawing, so that a window or a script can drive
 * the same state. Drivers and resolutions are added first; Prepare then takes the requested
 * settings and Open sets what the controls show. The Select and Click methods change working
 * fields, and Confirm copies these into exported_, which is what the caller reads. The selected
 * resolution and the size that goes with it change together in UseResolution.
 */
#include "setup/setup_model.h"

#include <cstdio>
#include <cstring>

namespace ostrel {

const char* const kPriorityNames[kPriorityCount] = {"LOWEST", "LOW",     "NORMAL",
                                                    "HIGH",   "HIGHEST", "CRITICAL"};

SetupModel::SetupModel() { std::memset(drivers_, 0, sizeof drivers_); }

void SetupModel::AddDriver(const char* description) {
  // Tested before lastDriver_ moves, so it stays a valid index into drivers_, or -1 while there
  // are none.
  if (lastDriver_ + 1 >= kMaxDrivers) {
    fprintf(stderr, "Ostrel: more than %d drivers, \"%s\" is left out\n", kMaxDrivers,
            description ? description : "");
    return;
  }
  DriverRecord& d = drivers_[++lastDriver_];
  d.count = 0;
  snprintf(d.description, sizeof d.description, "%s", description ? description : "");
}

void SetupModel::AddResolution(int32_t width, int32_t height, int32_t depth) {
  if (lastDriver_ < 0) {
    fprintf(stderr, "Ostrel: resolution %dx%d given before any driver, left out\n", width,
            height);
    return;
  }
  DriverRecord& d = drivers_[lastDriver_];
  if (d.count >= kMaxResolutions) {
    fprintf(stderr, "Ostrel: more than %d resolutions for \"%s\", %dx%d is left out\n",
            kMaxResolutions, d.description, width, height);
    return;
  }
  int i = d.count++;
  d.widths[i] = width;
  d.heights[i] = height;
  d.depths[i] = (uint8_t)depth;  // the low byte of the value given
  // The label shows the stored byte: a depth of 288 is kept, listed and compared as 32.
  snprintf(d.labels[i], sizeof d.labels[i], "%dx%dx%d", width, height, d.depths[i]);
}

// Finds the first entry equal to the request in width, height and depth. Without an exact match it
// falls back to entry 0; -1 means there is no entry at all.
int SetupModel::LookUpRequested(int driver) const {
  if (!DriverValid(driver)) return -1;
  const DriverRecord& d = drivers_[driver];
  if (d.count == 0) return -1;
  for (int i = 0; i < d.count; i++)
    if (d.widths[i] == requestedWidth_ && d.heights[i] == requestedHeight_ &&
        d.depths[i] == requestedDepth_)
      return i;
  return 0;
}

// A driver without resolutions keeps the requested size: there is no entry to take.
void SetupModel::UseResolution(int driver, int index) {
  selectedResolution_ = index;
  if (index < 0 || !DriverValid(driver)) {
    width_ = requestedWidth_;
    height_ = requestedHeight_;
    depth_ = requestedDepth_;
    return;
  }
  // There is no upper check on index here: it comes from LookUpRequested or has passed the range
  // check in SelectResolution.
  const DriverRecord& d = drivers_[driver];
  width_ = d.widths[index];
  height_ = d.heights[index];
  depth_ = d.depths[index];
}

bool SetupModel::Prepare(int32_t driver, int32_t width, int32_t height, int32_t depth,
                         uint8_t fullScreen, uint8_t bilinear, uint8_t originalRatio,
                         uint8_t mmx) {
  // These four keep the values passed in unless the dialog is confirmed.
  exported_.fullScreen = fullScreen;
  exported_.bilinear = bilinear;
  exported_.originalRatio = originalRatio;
  exported_.mmx = mmx;

  bool driverOk = DriverValid(driver);
  requestedWidth_ = width;
  requestedHeight_ = height;
  // Cut to the low byte as in AddResolution, or the two depths could not match.
  requestedDepth_ = (uint8_t)depth;
  selectedDriver_ = driver;
  // The look-up compares against the requested fields, so they have to be set before this.
  UseResolution(driver, LookUpRequested(driver));

  fullScreen_ = fullScreen;
  bilinear_ = bilinear;
  originalRatio_ = originalRatio;
  mmx_ = mmx;
  // Index into kPriorityNames: "HIGH".
  priority_ = 3;
  return driverOk;
}

void SetupModel::Open() {
  dragging_ = 0;
  // Fixed by the value passed in: with MMX off at the start, ClickCheck ignores that box for the
  // whole dialog.
  mmxEnabled_ = mmx_ != 0;
  stereoChecked_ = 1;
  threeDChecked_ = 1;
  qualityOption_ = kIdQuality44;
  // SelectDriver and DriverDescription check against this count, so they accept no driver before
  // Open has run.
  driverCount_ = lastDriver_ + 1;
  if (driverCount_ == 0) return;
  if (selectedDriver_ < 0 || selectedDriver_ >= driverCount_) {
    // The preselection above was made for a driver that does not exist; redo it for the
    // driver actually shown, or the dialog would offer one size and return another.
    selectedDriver_ = 0;
    UseResolution(0, LookUpRequested(0));
  }
}

// The pointer leads into drivers_ and lives as long as the model. A bad index gives an empty
// string, not null.
const char* SetupModel::DriverDescription(int index) const {
  return index >= 0 && index < driverCount_ ? drivers_[index].description : "";
}

int SetupModel::ResolutionCount() const {
  return DriverValid(selectedDriver_) ? drivers_[selectedDriver_].count : 0;
}

const char* SetupModel::ResolutionLabel(int index) const {
  if (index < 0 || index >= ResolutionCount()) return "";
  return drivers_[selectedDriver_].labels[index];
}

// With 800x600x32 requested, a driver without it shows entry 0, and moving on to one that has it
// selects that mode again. A resolution picked by hand is lost on the switch.
void SetupModel::SelectDriver(int index) {
  if (index < 0 || index >= driverCount_) return;
  selectedDriver_ = index;
  // The originally requested mode is looked up again, not the one shown before.
  UseResolution(index, LookUpRequested(index));
}

void SetupModel::SelectResolution(int index) {
  if (index < 0 || index >= ResolutionCount()) return;
  UseResolution(selectedDriver_, index);
}

// checkedNow is the state after the click. The sound flags move by differences, so each call must
// be a real change: unchecking "Stereo" adds 2 and checking it takes the 2 off, but two unchecks
// in a row would add 4.
void SetupModel::ClickCheck(ControlId id, bool checkedNow) {
  uint8_t now = checkedNow ? 1 : 0;
  switch (id) {
    case kIdFullScreen: fullScreen_ = now; break;
    case kIdBilinear: bilinear_ = now; break;
    case kIdOriginalRatio: originalRatio_ = now; break;
    case kIdMmx:
      if (mmxEnabled_) mmx_ = now;
      break;
    // Each click moves the flags by the property's weight: 2 is added while "Stereo" is
    // unchecked, 4 while "3D" is checked.
    case kIdStereo:
      stereoChecked_ = now;
      soundFlags_ += now ? -2 : 2;
      break;
    case kId3D:
      threeDChecked_ = now;
      soundFlags_ += now ? 4 : -4;
      break;
    default: break;
  }
}

void SetupModel::ClickQuality(ControlId id) {
  switch (id) {
    case kIdQuality44: soundQuality_ = 44100; break;
    case kIdQuality22: soundQuality_ = 22050; break;
    case kIdQuality11: soundQuality_ = 11000; break;  // 11000, not 11025
    // Returns before qualityOption_ is set, so another id leaves both the rate and the marked
    // option alone.
    default: return;
  }
  qualityOption_ = id;
}

void SetupModel::SelectPriority(int index) {
  if (index >= 0 && index < kPriorityCount) priority_ = index;
}

// Prepare fills only the four switches in exported_; driver, size, sound and priority get there
// through this call.
void SetupModel::Confirm() {
  exported_.driver = selectedDriver_;
  exported_.width = width_;
  exported_.height = height_;
  exported_.depth = depth_;
  exported_.fullScreen = fullScreen_;
  exported_.bilinear = bilinear_;
  exported_.originalRatio = originalRatio_;
  exported_.soundFlags = soundFlags_;
  exported_.soundQuality = soundQuality_;
  exported_.mmx = mmx_;
  exported_.priority = priority_;
}

bool SetupModel::Checked(ControlId id) const {
  switch (id) {
    case kIdFullScreen: return fullScreen_ != 0;
    case kIdBilinear: return bilinear_ != 0;
    case kIdOriginalRatio: return originalRatio_ != 0;
    case kIdMmx: return mmx_ != 0;
    case kIdStereo: return stereoChecked_ != 0;
    case kId3D: return threeDChecked_ != 0;
    // The three options compare against one field, so no two can show as set together.
    case kIdQuality44:
    case kIdQuality22:
    case kIdQuality11: return qualityOption_ == id;
    default: return false;
  }
}

void SetupModel::MouseDown(int screenX, int screenY) {
  // A second press during a drag must not move the anchor, or the movement since the last HitTest
  // would be lost.
  if (dragging_) return;
  dragX_ = screenX;
  dragY_ = screenY;
  dragging_ = 1;
}

void SetupModel::MouseUp() { dragging_ = 0; }

// Reports how far the cursor has moved since the last call, not what lies under it. After a press
// at (100, 50), a cursor at (105, 52) gives (5, 2), and then (105, 60) gives (0, 8). Without a
// drag it returns false and leaves dx and dy unwritten.
bool SetupModel::HitTest(int cursorX, int cursorY, int* dx, int* dy) {
  if (!dragging_) return false;
  *dx = cursorX - dragX_;
  *dy = cursorY - dragY_;
  // The anchor follows the cursor, so the caller can add each step to the window's position.
  dragX_ = cursorX;
  dragY_ = cursorY;
  return true;
}

}  // namespace ostrel
