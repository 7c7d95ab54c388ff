// The review's pages: a contact sheet per base sequence, index.html and the summary table.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/tempfile.h"
#include "export/png.h"
#include "review.h"
#include "video/overlay.h"

namespace {

// Pixels, except kColumns. A cell is a 160-pixel thumbnail plus the gap, so a sheet is 6 * 168 + 8
// = 1016 pixels wide, however few thumbnails it holds.
constexpr int kColumns = 6, kGap = 8, kLine = 9;
constexpr uint32_t kBack = 0x00202428u, kTitle = 0x00FFFFFFu, kTime = 0x00FFD070u,
                   kBaseColour = 0x00F0F0F0u, kLayerColour = 0x00A0C8FFu;

std::string Seconds(int32_t ms) {
  char b[32];
  snprintf(b, sizeof b, "%.2f", ms / 1000.0);
  return b;
}

// Zero frames give 0% instead of a division by zero. The share is rounded to a whole number, so 1
// frame in 300 also reads 0%.
std::string Percent(int part, int whole) {
  char b[32];
  snprintf(b, sizeof b, "%.0f%%", whole ? 100.0 * part / whole : 0.0);
  return b;
}

// At most `chars` characters, so a label stays inside its cell.
std::string Fit(const std::string& s, size_t chars) {
  // The mark counts towards the limit: with 5 characters "abcdefg" becomes "abcd~". chars must be
  // at least 1, or the unsigned subtraction wraps round.
  return s.size() <= chars ? s : s.substr(0, chars - 1) + "~";
}

// The index in front keeps file names apart when two sequences share a name or differ only in
// replaced characters. Index 7 with the name "Tunnel (fast)" gives "007_Tunnel--fast-".
std::string FileStem(int index, const REVIEW_Base& b) {
  char b3[16];
  snprintf(b3, sizeof b3, "%03d_", index);
  std::string stem = b3;
  // isalnum needs a value in the range of unsigned char, hence the cast. As markup characters
  // become dashes, the stem can go into href and src without Escape.
  for (char c : b.name) stem += (isalnum((unsigned char)c) || c == '_') ? c : '-';
  return stem;
}

// A single pass over the input, so the ampersands of the entities it adds are not escaped again.
// Text must go through it once only.
std::string Escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '<') o += "&lt;";
    else if (c == '>') o += "&gt;";
    else if (c == '&') o += "&amp;";
    else if (c == '"') o += "&quot;";
    else o += c;
  }
  return o;
}

bool WriteText(const std::string& path, const std::string& text) {
  // Written beside and renamed, so no half-written page is left under the name.
  TEMPFILE_File f;
  // The chain stops at the first failure, so the commit is reached only after the whole text has
  // been written.
  bool ok = TEMPFILE_Create(&f, path.c_str()) && TEMPFILE_Write(&f, text.data(), text.size()) &&
            TEMPFILE_Commit(&f);
  if (!ok) {
    // errno is read before the discard, which could change it.
    fprintf(stderr, "prismar-tool show review: can't write %s: %s\n", path.c_str(), strerror(errno));
    TEMPFILE_Discard(&f);
  }
  return ok;
}

std::string Shares(const REVIEW_Base& b) {
  return Percent(b.black, b.frames) + " black, " + Percent(b.white, b.frames) + " white, " +
         Percent(b.frozen, b.frames) + " frozen";
}

// Lays the whole sheet out in memory, then writes it as one PNG. The indices in b.thumbs must be
// valid for run.thumbs, and a thumbnail must hold its full 160 x 120 pixels.
bool WriteSheet(const REVIEW_Run& run, const REVIEW_Base& b, int index, const std::string& path) {
  // The thumbnail with the most layers sets the cell height for the whole sheet, so the rows stay
  // aligned and no label runs into the row below.
  size_t layers = 0;
  for (int k : b.thumbs) layers = std::max(layers, run.thumbs[(size_t)k].layers.size());
  // With two layers a cell is 120 + 4 + 9 * 3 + 8 = 159 pixels high: the picture, a line for time
  // and base name, a line per layer, and the gap.
  const int cellW = REVIEW_ThumbW + kGap, cellH = REVIEW_ThumbH + 4 + kLine * (int)(1 + layers) + kGap;
  // At least one cell, so that a sequence without thumbnails still has room for the note drawn in
  // its place.
  const int count = std::max<int>(1, (int)b.thumbs.size());
  // Rows are rounded up: 13 thumbnails take (13 + 5) / 6 = 3. The 26 pixels of top hold the two
  // heading lines, at y 4 and 15.
  const int rows = (count + kColumns - 1) / kColumns, top = 2 * kLine + 8;
  const int width = kColumns * cellW + kGap, height = top + rows * cellH;
  std::vector<uint32_t> sheet((size_t)width * height, kBack);
  auto label = [&](int x, int y, const std::string& text, uint32_t colour) {
    OVERLAY_DrawGlyphs(sheet.data(), width, height, width, x, y, text.c_str(), colour);
  };
  label(kGap, 4, std::to_string(index) + " " + b.name + "  " + Seconds(b.start) + " - " + Seconds(b.end) + " s",
        kTitle);
  label(kGap, 4 + kLine + 2, std::to_string(b.frames) + " frames: " + Shares(b), kLayerColour);
  if (b.thumbs.empty()) label(kGap, top, "(no frame drawn: shorter than a frame)", kLayerColour);
  // A glyph is taken as 6 pixels wide, so 26 characters fit under a thumbnail. The offset of the
  // base name below uses the same 6.
  const size_t chars = (size_t)REVIEW_ThumbW / 6;
  for (size_t n = 0; n < b.thumbs.size(); n++) {
    const REVIEW_Thumb& th = run.thumbs[(size_t)b.thumbs[n]];
    // Cells fill from left to right, then down. Thumbnail 8 is in column 2 of row 1: x0 = 8 + 2 *
    // 168 = 344.
    const int x0 = kGap + (int)(n % kColumns) * cellW, y0 = top + (int)(n / kColumns) * cellH;
    for (int y = 0; y < REVIEW_ThumbH; y++)
      std::copy_n(&th.pixels[(size_t)y * REVIEW_ThumbW], REVIEW_ThumbW, &sheet[(size_t)(y0 + y) * width + x0]);
    // Time and base name share a line. "12.50 s " takes 8 characters, so the name starts 48 pixels
    // further on and has 18 left.
    const std::string stamp = Seconds(th.t) + " s ";
    label(x0, y0 + REVIEW_ThumbH + 3, stamp, kTime);
    label(x0 + 6 * (int)stamp.size(), y0 + REVIEW_ThumbH + 3, Fit(b.name, chars - stamp.size()), kBaseColour);
    // The plus sign takes one of the 26 characters, so the name is cut to 25.
    for (size_t l = 0; l < th.layers.size(); l++)
      label(x0, y0 + REVIEW_ThumbH + 3 + kLine * (int)(l + 1), "+" + Fit(th.layers[l], chars - 1), kLayerColour);
  }
  if (!EXPORT_WritePngBgrx(path.c_str(), sheet.data(), width, height, width)) {
    fprintf(stderr, "prismar-tool show review: can't write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

// The same sum as REVIEW_PictureLuma255, scaled to 0..1. The 20 rows at top and bottom stay out,
// so black letterbox bands don't darken the mean. pitch counts pixels, not bytes.
double REVIEW_PictureLuma(const uint32_t* frame, int32_t pitch) {
  double sum = 0.0;
  for (int y = 20; y < 220; y++)
    for (int x = 0; x < 320; x++) {
      const uint32_t p = frame[(size_t)y * pitch + x];
      sum += 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
    }
  return sum / (200.0 * 320.0 * 255.0);
}

// An even grey of 10 (0.039) passes and 11 (0.043) does not. This is stricter than
// REVIEW_DarkLuma, so a frame can belong to a dark stretch without being almost black.
bool REVIEW_AlmostBlack(double luma) { return luma < 0.04; }
bool REVIEW_AlmostWhite(double luma) { return luma > 0.96; }

// Whole-number arithmetic keeps the limit exact: of 100 frames, 10 on are too few and 11 are
// enough. Unknown and grey frames count in the total but for neither side.
bool REVIEW_LetterboxMixed(const REVIEW_Base& b) {
  return b.frames > 0 && b.letterbox[REVIEW_LB_ON] * 10 > b.frames && b.letterbox[REVIEW_LB_OFF] * 10 > b.frames;
}
// Of 100 frames, 2 grey ones give 100 and do not pass; 3 give 150 and do.
bool REVIEW_LetterboxNotBlack(const REVIEW_Base& b) {
  return b.frames > 0 && b.letterbox[REVIEW_LB_GREY] * 50 > b.frames;
}

namespace {
std::string Fixed(double v, int decimals) {
  char text[64];
  snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Indices outside run.bases are skipped. A name can come twice, since the meter drops only
// immediate repeats: a stretch over A, B and A again lists all three.
std::string BaseNames(const REVIEW_Run& run, const std::vector<int>& bases) {
  std::string s;
  for (int b : bases)
    if (b >= 0 && (size_t)b < run.bases.size()) s += (s.empty() ? "" : " ") + run.bases[(size_t)b].name;
  return s;
}
}  // namespace

// Builds the prose in s and the script lines in figures side by side, and joins them at the end.
// run.measures must be what REVIEW_Meter::Finish returned, as stretches still open before that are
// not in the lists.
std::string REVIEW_MeasuresText(const REVIEW_Run& run) {
  const REVIEW_Measures& m = run.measures;
  std::string s;
  s += "flashes: at most " + Fixed(m.flashPeak, 1) + " a second over a quarter of the picture (at " +
       Seconds(m.flashPeakAt) + " s); seconds with more than three: " +
       (m.flashStretches.empty() ? std::string("none") : std::to_string(m.flashStretches.size()) + " stretches") + "\n";
  for (const REVIEW_Stretch& f : m.flashStretches)
    s += "  over three flashes a second: " + Seconds(f.start) + "-" + Seconds(f.end) + " s, up to " +
         Fixed(f.peak, 1) + " (" + BaseNames(run, f.bases) + ")\n";
  s += "dark stretches (picture area under mean luma " + Fixed(REVIEW_DarkLuma, 0) +
       " for more than 2 s, fades of a bar or less not counted): " +
       (m.darkStretches.empty() ? std::string("none") : std::to_string(m.darkStretches.size())) + "; the longest " +
       Fixed(m.darkLongest, 2) + " s from " + Seconds(m.darkLongestAt) + " s\n";
  // The seconds counted can be fewer than end minus start, because short fades lie inside the span
  // without being counted. For dark stretches peak holds the mean luma, not a maximum.
  for (const REVIEW_Stretch& d : m.darkStretches)
    s += "  dark: " + Seconds(d.start) + "-" + Seconds(d.end) + " s, " + Fixed(d.seconds, 2) + " s counted, mean " +
         Fixed(d.peak, 1) + " (" + BaseNames(run, d.bases) + ")\n";
  int mixed = 0, grey = 0;
  std::string mixedNames, greyNames;
  for (size_t i = 0; i < run.bases.size(); i++) {
    const REVIEW_Base& b = run.bases[i];
    if (REVIEW_LetterboxMixed(b)) mixed++, mixedNames += " " + std::to_string(i) + ":" + b.name;
    if (REVIEW_LetterboxNotBlack(b)) grey++, greyNames += " " + std::to_string(i) + ":" + b.name;
  }
  // The names were gathered with a space before each; substr(1) drops the first, and runs only
  // when there is a name.
  s += "letterbox: on and off within " + std::to_string(mixed) + " base sequence" + (mixed == 1 ? "" : "s") +
       (mixed ? " (" + mixedNames.substr(1) + ")" : "") + "; bands of another colour than black in " +
       std::to_string(grey) + (grey ? " (" + greyNames.substr(1) + ")" : "") + "\n";
  // lastMax stays -1 when the meter was given no frame. The sentence is then left out, but the
  // last_frame_max figure still reports -1.
  if (m.lastMax >= 0) {
    std::string rows;
    // Runs of rows, "0-19 220-239".
    for (size_t i = 0; i < m.lastRowsAbove.size();) {
      // Relies on the rows being in ascending order, as Finish lists them. Rows 0, 1, 2 and 220
      // give "0-2 220".
      size_t j = i;
      while (j + 1 < m.lastRowsAbove.size() && m.lastRowsAbove[j + 1] == m.lastRowsAbove[j] + 1) j++;
      rows += (rows.empty() ? "" : " ") + std::to_string(m.lastRowsAbove[i]) +
              (j > i ? "-" + std::to_string(m.lastRowsAbove[j]) : "");
      i = j + 1;
    }
    s += "last frame (" + Seconds(m.lastAt) + " s): brightest value " + std::to_string(m.lastMax) +
         "; rows with a value over 8: " + (rows.empty() ? "none" : rows) + "\n";
  }
  // Cuts and sections: the change of picture (mean absolute luma difference, 0..255, between
  // the frame before and the frames of the next 100 ms).
  double hardest = -1;
  int32_t hardestAt = 0;
  std::string hardestTo;
  std::vector<int32_t> dropTimes;
  // Drop times are gathered in a pass of their own, because the moments keep the order they were
  // given in and a cut may be listed before its drop.
  for (const REVIEW_Moment& mo : m.moments)
    if (mo.section && mo.drop) dropTimes.push_back(mo.at);
  for (const REVIEW_Moment& mo : m.moments) {
    if (mo.section || mo.change < 0) continue;
    bool atDrop = false;
    // A cut within 20 ms of a drop is taken as part of it: with a drop at 60000, a cut at 60017 is
    // left out and one at 60033 competes.
    for (int32_t d : dropTimes) atDrop = atDrop || std::abs(mo.at - d) <= 20;
    // Starting from -1 lets a cut with no change at all count; among equal cuts the first listed
    // stays.
    if (!atDrop && mo.change > hardest) {
      hardest = mo.change;
      hardestAt = mo.at;
      hardestTo = mo.name;
    }
  }
  std::string figures;
  auto figure = [&](const std::string& name, const std::string& value) {
    figures += "figure\t" + name + "\t" + value + "\n";
  };
  if (run.sectionsFrom.empty()) {
    s += "picture change at the music's sections: not measured (no timing file of the music)\n";
  } else {
    s += "picture change at the music's sections (mean luma difference, 0..255, within 100 ms):";
    // -1 means no drop has been reached yet; a measured change is never negative.
    double weakestDrop = -1;
    int drop = 0;
    for (const REVIEW_Moment& mo : m.moments) {
      if (!mo.section) continue;
      s += " " + mo.name + " " + Seconds(mo.at) + " s " + (mo.change < 0 ? std::string("(not reached)") : Fixed(mo.change, 1)) + ";";
      // Drops the show did not reach get no figure and no number, so drop_2 is the second one
      // reached.
      if (mo.drop && mo.change >= 0) {
        figure("drop_" + std::to_string(++drop), Fixed(mo.change, 1));
        weakestDrop = weakestDrop < 0 ? mo.change : std::min(weakestDrop, mo.change);
      }
    }
    s += "\n";
    if (weakestDrop >= 0) figure("drop_weakest", Fixed(weakestDrop, 1));
  }
  if (hardest >= 0)
    s += "hardest cut away from the drops: " + Fixed(hardest, 1) + " at " + Seconds(hardestAt) + " s (" + hardestTo + ")\n";
  figure("flash_peak", Fixed(m.flashPeak, 1));
  figure("flash_over_three", std::to_string(m.flashStretches.size()));
  figure("dark_stretches", std::to_string(m.darkStretches.size()));
  figure("dark_longest", Fixed(m.darkLongest, 2));
  figure("letterbox_mixed", std::to_string(mixed));
  figure("letterbox_not_black", std::to_string(grey));
  figure("last_frame_max", std::to_string(m.lastMax));
  // Written even when no cut was measured, as -1.0, whereas the sentence about it is then left
  // out.
  figure("hardest_cut", Fixed(hardest, 1));
  return s + figures;
}

std::string REVIEW_SummaryText(const REVIEW_Run& run) {
  std::string s = "#\tbase sequence\tstart s\tend s\tframes\talmost black\talmost white\tfrozen\tfrozen stretches (s)"
                  "\tletterbox on\tletterbox off\tbands not black\n";
  // The last row's shares come from summed counts, not from averaged percentages: 50 black of 100
  // frames and 0 of 900 make 5%, not 25%.
  int frames = 0, black = 0, white = 0, frozen = 0;
  for (size_t i = 0; i < run.bases.size(); i++) {
    const REVIEW_Base& b = run.bases[i];
    s += std::to_string(i) + "\t" + b.name + "\t" + Seconds(b.start) + "\t" + Seconds(b.end) + "\t" +
         std::to_string(b.frames) + "\t" + Percent(b.black, b.frames) + "\t" + Percent(b.white, b.frames) + "\t" +
         Percent(b.frozen, b.frames) + "\t";
    for (size_t k = 0; k < b.frozenSpans.size(); k++)
      s += (k ? " " : "") + Seconds(b.frozenSpans[k].first) + "-" + Seconds(b.frozenSpans[k].second);
    // The last column can carry words after its percentage, such as "3% not black", so it can't be
    // read as a bare number.
    s += "\t" + Percent(b.letterbox[REVIEW_LB_ON], b.frames) + "\t" + Percent(b.letterbox[REVIEW_LB_OFF], b.frames) +
         "\t" + Percent(b.letterbox[REVIEW_LB_GREY], b.frames) +
         (REVIEW_LetterboxMixed(b) ? " mixed" : "") + (REVIEW_LetterboxNotBlack(b) ? " not black" : "") + "\n";
    frames += b.frames;
    black += b.black;
    white += b.white;
    frozen += b.frozen;
  }
  // The empty fields keep the totals under their columns: no index, start or end. The row stops
  // after the frozen share.
  s += "\tall\t\t\t" + std::to_string(frames) + "\t" + Percent(black, frames) + "\t" + Percent(white, frames) +
       "\t" + Percent(frozen, frames) + "\n\n";
  return s + REVIEW_MeasuresText(run);
}

// Writes the pictures first, then the summary, and the index last, so that a new index appears
// only once the files it links to are written. The first failure ends the run and leaves the files
// already written in place.
bool REVIEW_WriteSheets(const REVIEW_Run& run, const std::string& dir) {
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Prismar show review</title>\n"
      "<style>body{background:#202428;color:#eee;font-family:sans-serif}td,th{padding:2px 8px;"
      "text-align:left}img{image-rendering:pixelated}a{color:#9cf}</style></head><body>\n"
      "<h1>Prismar show review</h1>\n<p>" +
      std::to_string(run.frames) + " frames at " + Escape(std::to_string((int)run.rate)) +
      " frames a second; a beat is " + std::to_string((int)run.beatMs) +
      " ms. Almost black: mean luminance of the picture area under 4 %; almost white: over 96 %; "
      "frozen: unchanged from the frame before for more than a beat.</p>\n"
      "<table><tr><th></th><th>#</th><th>base sequence</th><th>span (s)</th><th>frames</th>"
      "<th>almost black</th><th>almost white</th><th>frozen</th></tr>\n";
  for (size_t i = 0; i < run.bases.size(); i++) {
    const REVIEW_Base& b = run.bases[i];
    const std::string stem = FileStem((int)i, b);
    if (!WriteSheet(run, b, (int)i, dir + "/" + stem + ".png")) return false;
    std::string thumbCell;
    // Without thumbnails the picture cell stays empty, but the name still links to the sheet,
    // which is written either way.
    if (!b.thumbs.empty()) {
      // The middle thumbnail stands for the sheet on the index page.
      const REVIEW_Thumb& th = run.thumbs[(size_t)b.thumbs[b.thumbs.size() / 2]];
      const std::string thumb = stem + "_thumb.png";
      if (!EXPORT_WritePngBgrx((dir + "/" + thumb).c_str(), th.pixels.data(), REVIEW_ThumbW, REVIEW_ThumbH,
                               REVIEW_ThumbW)) {
        fprintf(stderr, "prismar-tool show review: can't write %s/%s\n", dir.c_str(), thumb.c_str());
        return false;
      }
      thumbCell = "<a href=\"" + stem + ".png\"><img src=\"" + thumb + "\" width=\"80\" height=\"60\"></a>";
    }
    html += "<tr><td>" + thumbCell + "</td><td>" + std::to_string(i) + "</td><td><a href=\"" + stem + ".png\">" +
            Escape(b.name) + "</a></td><td>" + Seconds(b.start) + " &ndash; " + Seconds(b.end) + "</td><td>" +
            std::to_string(b.frames) + "</td><td>" + Percent(b.black, b.frames) + "</td><td>" +
            Percent(b.white, b.frames) + "</td><td>" + Percent(b.frozen, b.frames) + "</td></tr>\n";
  }
  // The measures contain sequence and section names, so the whole text is escaped. The pre element
  // keeps its line breaks and tabs.
  html += "</table>\n<h2>What a viewer notices</h2>\n<pre>" + Escape(REVIEW_MeasuresText(run)) + "</pre>\n</body></html>\n";
  return WriteText(dir + "/summary.txt", REVIEW_SummaryText(run)) && WriteText(dir + "/index.html", html);
}
