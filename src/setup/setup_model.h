// The setup dialog's state and handler logic, kept apart from any window so that it can be
// driven and checked without a display. The FLTK view (setup_view.cpp) and the script player
// (setup_script.cpp) only call these handlers and show what the model holds.
#pragma once
#include <cstdint>

namespace ostrel {

constexpr int kMaxDrivers = 16;
constexpr int kMaxResolutions = 128;
constexpr int kTextSize = 128;

// Control identifiers of the dialog template.
enum ControlId : int {
  kIdRun = 1,
  kIdExit = 2,
  kIdHelp = 3000,
  kIdClose = 3001,  // the "X" button
  kIdFullScreen = 3002,
  kIdDriverList = 3003,
  kIdResolutionList = 3004,
  kIdOriginalRatio = 3005,
  kIdBilinear = 3006,
  kIdMmx = 3007,
  kIdQuality44 = 3008,
  kIdQuality22 = 3009,
  kIdQuality11 = 3010,
  kIdStereo = 3016,
  kId3D = 3017,
  kIdPriorityList = 3019,
};

constexpr int kPriorityCount = 6;
extern const char* const kPriorityNames[kPriorityCount];  // "LOWEST" .. "CRITICAL"

struct DriverRecord {
  char description[kTextSize];
  int32_t count;
  int32_t widths[kMaxResolutions];
  int32_t heights[kMaxResolutions];
  uint8_t depths[kMaxResolutions];
  char labels[kMaxResolutions][kTextSize];  // "%dx%dx%d"
};

// What the getters return: set from the dialog when it closes with RUN.
struct ExportedChoices {
  int32_t driver;
  int32_t width;
  int32_t height;
  uint8_t depth;
  uint8_t fullScreen;
  uint8_t bilinear;
  uint8_t originalRatio;
  uint8_t mmx;
  int32_t soundFlags;
  int32_t soundQuality;
  int32_t priority;
};

class SetupModel {
 public:
  SetupModel();

  // Feeding. Drivers beyond 16, resolutions beyond 128 per driver and resolutions before the
  // first driver are dropped (reported on stderr); a description is cut to 127 characters.
  void AddDriver(const char* description);
  void AddResolution(int32_t width, int32_t height, int32_t depth);

  // Steps of SETUP_Init before the dialog is shown: stores the four bytes in the exported
  // copies, the request and the check states, preselects the resolution and sets priority 3.
  // Returns false when the driver index is not one of the added drivers (the caller shows
  // "Ostrel ERROR: Wrong driver initialization!").
  bool Prepare(int32_t driver, int32_t width, int32_t height, int32_t depth, uint8_t fullScreen,
               uint8_t bilinear, uint8_t originalRatio, uint8_t mmx);
  // The dialog's opening: control states, driver count, driver 0 when the index is out of
  // range, the resolution list of the selected driver.
  void Open();

  // Handlers. A list index outside its list is ignored.
  void SelectDriver(int index);
  void SelectResolution(int index);
  // A click on a check box; checkedNow is the box's state after the click. The MMX box is
  // ignored while it is disabled.
  void ClickCheck(ControlId id, bool checkedNow);
  void ClickQuality(ControlId id);
  void SelectPriority(int index);
  // RUN: copies the dialog's state to the exported copies.
  void Confirm();

  // Drag-to-move. Coordinates are screen pixels.
  void MouseDown(int screenX, int screenY);
  void MouseUp();
  // While dragging: the window moves by (*dx, *dy) and the origin follows the cursor.
  // Returns false (and no move) when not dragging.
  bool HitTest(int cursorX, int cursorY, int* dx, int* dy);
  bool Dragging() const { return dragging_ != 0; }

  // What the view shows.
  int DriverCount() const { return driverCount_; }
  const char* DriverDescription(int index) const;
  int SelectedDriver() const { return selectedDriver_; }
  int ResolutionCount() const;  // of the selected driver
  const char* ResolutionLabel(int index) const;
  int SelectedResolution() const { return selectedResolution_; }
  bool Checked(ControlId id) const;  // check boxes and quality options
  bool MmxEnabled() const { return mmxEnabled_ != 0; }
  int Priority() const { return priority_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  uint8_t Depth() const { return depth_; }
  int32_t SoundFlags() const { return soundFlags_; }
  int32_t SoundQuality() const { return soundQuality_; }

  const ExportedChoices& Exported() const { return exported_; }

 private:
  bool DriverValid(int index) const { return index >= 0 && index <= lastDriver_; }
  // The first entry of the driver's list equal to the requested size and depth, else entry 0;
  // -1 when the list is empty.
  int LookUpRequested(int driver) const;
  void UseResolution(int driver, int index);

  DriverRecord drivers_[kMaxDrivers];
  int32_t lastDriver_ = -1;
  int32_t driverCount_ = 0;
  int32_t requestedWidth_ = 0, requestedHeight_ = 0;
  uint8_t requestedDepth_ = 0;
  int32_t selectedDriver_ = 0;
  int32_t selectedResolution_ = -1;
  int32_t width_ = 0, height_ = 0;
  uint8_t depth_ = 0;
  uint8_t fullScreen_ = 0, bilinear_ = 0, originalRatio_ = 0, mmx_ = 0;
  uint8_t mmxEnabled_ = 1;
  uint8_t stereoChecked_ = 1, threeDChecked_ = 1;
  int32_t soundFlags_ = 4;
  int32_t soundQuality_ = 44100;
  int32_t qualityOption_ = kIdQuality44;
  int32_t priority_ = 3;
  uint8_t dragging_ = 0;
  int32_t dragX_ = 0, dragY_ = 0;
  ExportedChoices exported_ = {};
};

}  // namespace ostrel
