/*
 * Builds the setup dialog from kDialogTemplate as FLTK widgets and runs it as a modal, freely
 * shaped window. RunSetupDialog opens the model, BuildControls creates the widgets from its state,
 * and OnControl then carries a widget's events to the model's handlers or closes the window
 * through Leave. The widgets' callbacks hold raw pointers to DialogControls and to the
 * ControlCallback entries, so both must live as long as the window. RUN only sets the confirmed
 * flag that becomes ViewEnd::kRun; Confirm is not called here.
 */
#include "setup/setup_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <string>
#include <vector>

#include "setup/setup_art.h"
#include "setup/setup_layout.h"

namespace ostrel {

namespace {

const Fl_Color kBackground = fl_rgb_color(0xCC, 0xCC, 0xCC);
const int kFontSize = 11;
const int kDropListHeight = 20;  // a closed drop-down list

// Menu texts treat '/', '\\' and '_' as structure and '&' as a mnemonic mark; a driver's
// description is shown as it was given.
std::string MenuText(const char* text) {
  std::string out;
  for (const char* p = text; *p; p++) {
    // The added backslash makes the menu take the next character literally: "A/B" becomes "A\/B"
    // and stays one entry instead of a submenu A holding B. A doubled '&' shows as one.
    if (*p == '/' || *p == '\\' || *p == '_') out += '\\';
    if (*p == '&') out += '&';
    out += *p;
  }
  return out.empty() ? std::string(" ") : out;
}

// A picture drawn by our own code, shown at its own pixel size from the control's corner.
class PictureBox : public Fl_Widget {
 public:
  // Takes over the pixels, since draw reads them again at each repaint. They must hold w * h * 3
  // bytes, rows from top to bottom without padding.
  PictureBox(int x, int y, int w, int h, std::vector<uint8_t> rgb)
      : Fl_Widget(x, y, w, h), rgb_(std::move(rgb)) {}
  void draw() override { fl_draw_image(rgb_.data(), x(), y(), w(), h(), 3); }

 private:
  std::vector<uint8_t> rgb_;
};

// Returns the picture as packed RGB and its size through w and h. An id without a picture gives an
// empty vector and size 0, which BuildControls tests before it makes a widget.
std::vector<uint8_t> MakePicture(PictureId id, int* w, int* h) {
  std::vector<uint8_t> rgb;
  switch (id) {
    case kPicTitle:
      *w = kTitleW, *h = kTitleH;
      rgb.resize((size_t)*w * *h * 3);
      DrawTitlePicture(rgb.data());
      break;
    case kPicArtwork:
      *w = kArtworkW, *h = kArtworkH;
      rgb.resize((size_t)*w * *h * 3);
      DrawArtworkPicture(rgb.data());
      break;
    case kPicEmblem:
      *w = kEmblemW, *h = kEmblemH;
      rgb.resize((size_t)*w * *h * 3);
      DrawEmblemPicture(rgb.data());
      break;
    default: *w = *h = 0; break;
  }
  return rgb;
}

// A group box: an engraved frame with its caption over the top edge.
void AddGroupBox(const PixelRect& r, const char* text) {
  // The frame starts 6 pixels down so that its top edge runs behind the middle of the 13-pixel
  // caption, whose flat box hides the line there. Both boxes join the group FLTK is currently
  // filling, so this must be called before the window's end().
  Fl_Box* frame = new Fl_Box(FL_ENGRAVED_FRAME, r.x, r.y + 6, r.w, r.h - 6, nullptr);
  (void)frame;
  // fl_width measures in the current font, so the caption's font has to be set first.
  fl_font(FL_HELVETICA, kFontSize);
  int tw = (int)fl_width(text) + 4;
  Fl_Box* caption = new Fl_Box(FL_FLAT_BOX, r.x + 6, r.y, tw, 13, text);
  caption->color(kBackground);
  caption->labelsize(kFontSize);
  caption->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE);
}

class AboutWindow : public Fl_Window {
 public:
  AboutWindow(int w, int h) : Fl_Window(w, h, "About Ostrel") {}
};

// Shows the About box and returns once it is hidden. It runs its own event loop inside the
// callback that called it, so the setup dialog stays open underneath and continues afterwards.
void ShowAbout() {
  const int w = DluToPixelX(kAboutWidthDlu), h = DluToPixelY(kAboutHeightDlu);
  AboutWindow* win = new AboutWindow(w, h);
  win->color(kBackground);
  {
    int iw = 0, ih = 0;
    std::vector<uint8_t> icon = MakePicture(kPicEmblem, &iw, &ih);
    new PictureBox(DluToPixelX(24), DluToPixelY(17) - 8, iw, ih, std::move(icon));
    Fl_Box* name = new Fl_Box(DluToPixelX(50), DluToPixelY(10), DluToPixelX(120), 16,
                              "Ostrel demo system");
    name->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    name->labelsize(kFontSize);
    name->labelfont(FL_HELVETICA_BOLD);
    Fl_Box* by = new Fl_Box(DluToPixelX(50), DluToPixelY(20), DluToPixelX(120), 16,
                            "Tessarin 2000");
    by->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    by->labelsize(kFontSize);
    Fl_Return_Button* ok = new Fl_Return_Button(DluToPixelX(80), DluToPixelY(32),
                                                DluToPixelX(50), DluToPixelY(14), "OK");
    ok->labelsize(kFontSize);
    // Hiding is enough: it ends the wait loop below, and the window is deleted there rather than
    // inside its own button's callback.
    ok->callback([](Fl_Widget* b, void*) { b->window()->hide(); });
    ControlTemplate help = {0, kKindGroupBox, "Help", 14, 46, 181, 83, kPicNone};
    AddGroupBox(ControlPixels(help), "Help");
    for (int i = 0; i < 5; i++) {
      // Rows are 14 dialog units apart, at 59, 73, 87, 101 and 115, which lies within the Help
      // frame's span of 46 to 129.
      Fl_Box* line = new Fl_Box(DluToPixelX(24), DluToPixelY(59 + 14 * i) - 7,
                                DluToPixelX(160), 16, kAboutHelpLines[i]);
      line->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
      line->labelsize(kFontSize);
    }
  }
  win->end();
  win->set_modal();
  win->position((Fl::w() - w) / 2, (Fl::h() - h) / 2);
  win->show();
  while (win->shown()) Fl::wait();
  // Deletes the child widgets too, as an FLTK group owns them.
  delete win;
}

class DialogWindow : public Fl_Double_Window {
 public:
  DialogWindow(SetupModel& model)
      : Fl_Double_Window(DialogPixelWidth(), DialogPixelHeight(), "Ostrel"), model_(model) {
    // No box, because draw paints the background itself.
    box(FL_NO_BOX);
  }
  bool confirmed = false;

  // Records how the dialog ended and hides it, which ends the loop in RunSetupDialog. The window
  // must not be deleted here, since this runs inside its own or a child's callback.
  void Leave(bool run) {
    confirmed = run;
    hide();
  }

  // The background: the fill, then the two lines, under every control.
  void draw() override {
    // When only a child needs repainting, the fill is skipped; otherwise it would paint over
    // controls that draw_children then leaves alone.
    if (damage() & ~FL_DAMAGE_CHILD) {
      fl_color(kBackground);
      fl_rectf(0, 0, kBackgroundW, kBackgroundH);
      fl_color(FL_BLACK);
      for (const LineSegment& l : kBackgroundLines) fl_line(l.x1, l.y1, l.x2, l.y2);
    }
    draw_children();
  }

  // Drag-to-move: a press on the dialog itself (not on a control) starts it; the window
  // follows the cursor until the button comes up.
  int handle(int event) override {
    // The controls get the event first. Plain widgets such as PictureBox do not use a press, so a
    // press on a picture also starts a drag.
    int used = Fl_Double_Window::handle(event);
    switch (event) {
      case FL_PUSH:
        if (!used && Fl::event_button() == FL_LEFT_MOUSE) {
          // Screen coordinates are used because window coordinates would shift as the window moves
          // under the cursor.
          model_.MouseDown(Fl::event_x_root(), Fl::event_y_root());
          // Claiming the press makes FLTK send the following drag and release events to this
          // window.
          return 1;
        }
        break;
      case FL_DRAG:
      case FL_MOVE: {
        int dx = 0, dy = 0;
        if (model_.HitTest(Fl::event_x_root(), Fl::event_y_root(), &dx, &dy) &&
            (dx || dy)) {
          // The model's origin follows the cursor, so dx and dy are steps since the last event:
          // from a press at (500, 300), a cursor at (507, 298) moves the window by (7, -2), and
          // the next step counts from there.
          position(x() + dx, y() + dy);
          return 1;
        }
        break;
      }
      case FL_RELEASE:
        if (model_.Dragging()) {
          model_.MouseUp();
          return 1;
        }
        break;
      default: break;
    }
    return used;
  }

 private:
  SetupModel& model_;
};

struct DialogControls {
  SetupModel* model = nullptr;
  DialogWindow* window = nullptr;
  Fl_Choice* drivers = nullptr;
  Fl_Choice* resolutions = nullptr;
};

// Rebuilds the resolution list from the driver selected in the model, so it must run after
// SelectDriver. With an empty list SelectedResolution is -1 and no entry is set.
void FillResolutions(DialogControls& c) {
  c.resolutions->clear();
  for (int i = 0; i < c.model->ResolutionCount(); i++)
    c.resolutions->add(MenuText(c.model->ResolutionLabel(i)).c_str());
  if (c.model->SelectedResolution() >= 0) c.resolutions->value(c.model->SelectedResolution());
  c.resolutions->redraw();
}

// What a widget's callback receives as user data: the shared controls and the template id that
// tells OnControl which control was used.
struct ControlCallback {
  DialogControls* controls;
  int id;
};

void OnControl(Fl_Widget* w, void* data) {
  ControlCallback* cb = (ControlCallback*)data;
  DialogControls& c = *cb->controls;
  SetupModel& m = *c.model;
  switch (cb->id) {
    case kIdDriverList:
      m.SelectDriver(((Fl_Choice*)w)->value());
      // Resolutions belong to a driver, so the second list is refilled whenever the first one is
      // used.
      FillResolutions(c);
      break;
    case kIdResolutionList: m.SelectResolution(((Fl_Choice*)w)->value()); break;
    case kIdFullScreen:
    case kIdBilinear:
    case kIdOriginalRatio:
    case kIdMmx:
    case kIdStereo:
    // FLTK has already switched the button when the callback runs, so value() is the state after
    // the click that ClickCheck expects.
    case kId3D: m.ClickCheck((ControlId)cb->id, ((Fl_Button*)w)->value() != 0); break;
    case kIdQuality44:
    case kIdQuality22:
    case kIdQuality11: m.ClickQuality((ControlId)cb->id); break;
    case kIdPriorityList: m.SelectPriority(((Fl_Choice*)w)->value()); break;
    case kIdRun: c.window->Leave(true); break;
    case kIdExit:
    case kIdClose: c.window->Leave(false); break;
    case kIdHelp: ShowAbout(); break;
    default: break;
  }
}

// The window region: A united with B, then exclusive-or C, then exclusive-or D.
void ShapeWindow(Fl_Window* win) {
  // Points are narrowed to short because XPoint holds 16-bit coordinates; the region tables must
  // stay within that range.
  XPoint a[4], c[3], d[4], b[kEllipsePoints];
  for (int i = 0; i < 4; i++) a[i] = {(short)kRegionRectA[i].x, (short)kRegionRectA[i].y};
  for (int i = 0; i < 3; i++) c[i] = {(short)kRegionTriangleC[i].x, (short)kRegionTriangleC[i].y};
  for (int i = 0; i < 4; i++) d[i] = {(short)kRegionRectD[i].x, (short)kRegionRectD[i].y};
  RegionPoint e[kEllipsePoints];
  RegionEllipseB(e);
  for (int i = 0; i < kEllipsePoints; i++) b[i] = {(short)e[i].x, (short)e[i].y};
  Region ra = XPolygonRegion(a, 4, EvenOddRule), rb = XPolygonRegion(b, kEllipsePoints, EvenOddRule);
  Region rc = XPolygonRegion(c, 3, EvenOddRule), rd = XPolygonRegion(d, 4, EvenOddRule);
  Region ab = XCreateRegion(), abc = XCreateRegion(), all = XCreateRegion();
  XUnionRegion(ra, rb, ab);
  // Exclusive-or cuts C out where it overlaps A and B and adds it where it lies outside them; D
  // then does the same to that result.
  XXorRegion(ab, rc, abc);
  XXorRegion(abc, rd, all);
  int eventBase = 0, errorBase = 0;
  // fl_xid needs the window's X id, which exists only after show().
  if (XShapeQueryExtension(fl_display, &eventBase, &errorBase))
    XShapeCombineRegion(fl_display, fl_xid(win), ShapeBounding, 0, 0, all, ShapeSet);
  else
    fprintf(stderr, "Ostrel: the X server has no Shape extension; the dialog stays square\n");
  // The server has its own copy of the shape by now, so the seven client-side regions can be
  // freed.
  for (Region r : {ra, rb, rc, rd, ab, abc, all}) XDestroyRegion(r);
  XFlush(fl_display);
}

void BuildControls(DialogControls& c, std::vector<ControlCallback>& callbacks) {
  SetupModel& m = *c.model;
  // The widgets keep pointers to the elements, and growth would move them. Reserving the full
  // template count keeps the addresses stable.
  callbacks.reserve(kDialogTemplateCount);
  for (int i = 0; i < kDialogTemplateCount; i++) {
    const ControlTemplate& t = kDialogTemplate[i];
    PixelRect r = ControlPixels(t);
    callbacks.push_back({&c, t.id});
    void* data = &callbacks.back();
    Fl_Widget* w = nullptr;
    switch (t.kind) {
      case kKindDropList: {
        // The list takes a fixed height instead of the template's r.h.
        Fl_Choice* ch = new Fl_Choice(r.x, r.y, r.w, kDropListHeight);
        ch->textsize(kFontSize);
        ch->down_box(FL_BORDER_BOX);
        w = ch;
        if (t.id == kIdDriverList) c.drivers = ch;
        if (t.id == kIdResolutionList) c.resolutions = ch;
        if (t.id == kIdPriorityList) {
          for (const char* name : kPriorityNames) ch->add(name);
          ch->value(m.Priority());
        }
        break;
      }
      case kKindLabel: {
        Fl_Box* b = new Fl_Box(r.x, r.y, r.w, r.h, t.text);
        b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_TOP);
        w = b;
        break;
      }
      case kKindCheck: {
        Fl_Check_Button* b = new Fl_Check_Button(r.x, r.y, r.w, r.h, t.text);
        b->value(m.Checked((ControlId)t.id) ? 1 : 0);
        if (t.id == kIdMmx && !m.MmxEnabled()) b->deactivate();
        w = b;
        break;
      }
      case kKindOption: {
        Fl_Round_Button* b = new Fl_Round_Button(r.x, r.y, r.w, r.h, t.text);
        // Radio buttons switch off the others in the same group. All options are direct children
        // of the window, so one is on at a time.
        b->type(FL_RADIO_BUTTON);
        b->value(m.Checked((ControlId)t.id) ? 1 : 0);
        w = b;
        break;
      }
      case kKindGroupBox: AddGroupBox(r, t.text); break;
      case kKindDefaultButton: w = new Fl_Return_Button(r.x, r.y, r.w, r.h, t.text); break;
      case kKindButton: w = new Fl_Button(r.x, r.y, r.w, r.h, t.text); break;
      case kKindBlackRect: {
        Fl_Box* b = new Fl_Box(FL_FLAT_BOX, r.x, r.y, r.w, r.h, nullptr);
        b->color(FL_BLACK);
        break;
      }
      case kKindPicture: {
        int pw = 0, ph = 0;
        std::vector<uint8_t> rgb = MakePicture(t.picture, &pw, &ph);
        // The widget takes the picture's own size; the template supplies just its corner.
        if (pw > 0) new PictureBox(r.x, r.y, pw, ph, std::move(rgb));
        break;
      }
    }
    // Group boxes, black rectangles and pictures leave w null: they need no callback, and the
    // styling below would override their colours.
    if (!w) continue;
    // Check boxes and options take a point less, so that their texts end inside their boxes.
    w->labelsize(t.kind == kKindCheck || t.kind == kKindOption ? kFontSize - 1 : kFontSize);
    if (t.kind == kKindLabel) continue;
    w->color(t.kind == kKindButton || t.kind == kKindDefaultButton || t.kind == kKindDropList
                 ? FL_BACKGROUND_COLOR
                 : kBackground);
    w->callback(OnControl, data);
  }
  // Filled after the loop because both list widgets must exist by then, whatever their order in
  // the template. The template has to contain both lists.
  for (int i = 0; i < m.DriverCount(); i++) c.drivers->add(MenuText(m.DriverDescription(i)).c_str());
  if (m.DriverCount() > 0) {
    c.drivers->value(m.SelectedDriver());
    FillResolutions(c);
  }
}

}  // namespace

bool ViewDisplayAvailable() {
  if (fl_display) return true;
  // FLTK ends the process when it cannot open the display: look first.
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  // Hands the connection to FLTK, which uses it from here on, so it is not closed here.
  fl_open_display(d);
  return true;
}

ViewEnd RunSetupDialog(SetupModel& model) {
  if (!ViewDisplayAvailable()) return ViewEnd::kNoDisplay;
  // Must come before BuildControls, which reads check states, driver and priority from the model.
  model.Open();
  DialogWindow* win = new DialogWindow(model);
  DialogControls controls;
  controls.model = &model;
  controls.window = win;
  std::vector<ControlCallback> callbacks;
  BuildControls(controls, callbacks);
  // Stops FLTK from adding widgets created later to this window.
  win->end();
  // The system's close command (and ESC) leave the dialog cancelled.
  win->callback([](Fl_Widget* w, void*) { ((DialogWindow*)w)->Leave(false); });
  win->clear_border();
  win->set_modal();
  win->position((Fl::w() - win->w()) / 2, (Fl::h() - win->h()) / 2);
  win->show();
  ShapeWindow(win);
  while (win->shown()) Fl::wait();
  // Read before the delete, as the flag lives in the window.
  bool run = win->confirmed;
  delete win;
  Fl::flush();
  // Waits until the X server has processed the window's removal, so the dialog is gone before the
  // caller continues.
  XSync(fl_display, False);
  return run ? ViewEnd::kRun : ViewEnd::kCancel;
}

void ShowSetupMessage(const char* text) {
  if (!ViewDisplayAvailable()) return;
  fl_message_title("Ostrel");
  // Passed through "%s" so that a percent sign in the text is not taken as a format.
  fl_alert("%s", text);
}

}  // namespace ostrel
