#include "timeline.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "guio/script.h"

TimelineWriter::TimelineWriter(double rowMs) : rowMs_(rowMs) { text_ = "Version 2.0;\n"; }

std::string TimelineWriter::Seconds(int rows) const {
  long ms = std::lround(rows * rowMs_);
  // A layer may start before its base sequence (one whose first call is held back by its
  // delay): the reader takes a leading minus.
  const std::string sign = ms < 0 ? "-" : "";
  ms = std::labs(ms);
  // The reader builds the number digit by digit in single precision and truncates
  // value x 1000 toward zero, so "7.68" gives 7679 ms: find a text that gives exactly ms.
  for (int extra = 0; extra < 10; extra++) {
    char buf[32];
    if (extra == 0)
      snprintf(buf, sizeof buf, "%ld.%03ld", ms / 1000, ms % 1000);
    else
      snprintf(buf, sizeof buf, "%ld.%03ld%d", ms / 1000, ms % 1000, extra);
    float v = GUIO_ParseNumber(buf);
    if ((long)((double)v * 1000.0) == ms) {
      std::string s = buf;
      // "8.000" reads the same as "8": keep the script short.
      while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
        bool dot = s.back() == '.';
        std::string t = s.substr(0, s.size() - 1);
        float w = GUIO_ParseNumber(t.c_str());
        if ((long)((double)w * 1000.0) != ms) break;
        s = t;
        if (dot) break;
      }
      return s == "0" ? s : sign + s;
    }
  }
  throw std::runtime_error("no exact text for " + std::to_string(ms) + " ms");
}

void TimelineWriter::Comment(const std::string& text) { text_ += "// " + text + "\n"; }

// Call it before the scene's first Base: the scene starts where the cursor stands now.
void TimelineWriter::Scene(const std::string& name) {
  scenes_.push_back({name, cursor_});
  text_ += "\n// " + name + "\n";
}

// The parameters take delay before length, but the script statement has length before delay. A
// length of 0 means rows is used: rows 48 with length 72 moves the cursor by 72.
void TimelineWriter::Base(const char* name, int rows, int delayRows, int lengthRows) {
  text_ += std::string("GUIO_AppendSequence(") + name + "," + Seconds(rows) + "," +
           (lengthRows ? Seconds(lengthRows) : std::string("0")) + "," +
           (delayRows ? Seconds(delayRows) : std::string("0")) + ");\n";
  baseStart_ = cursor_;
  cursor_ += lengthRows ? lengthRows : rows;
}

void TimelineWriter::Layer(const char* name, int layer, int offsetRows, int rows, int lengthRows,
                           int delayRows) {
  // The offset is written as given, without adding the cursor.
  text_ += std::string("GUIO_InsertLayerSequence(") + name + "," + std::to_string(layer) + "," +
           Seconds(offsetRows) + "," + Seconds(rows) + "," +
           (lengthRows ? Seconds(lengthRows) : std::string("0")) + "," +
           (delayRows ? Seconds(delayRows) : std::string("0")) + ");\n";
}

void TimelineWriter::Action(const char* name, int offsetRows) {
  text_ += std::string("GUIO_InsertAction(") + name + "," + Seconds(offsetRows) + ");\n";
}

void TimelineWriter::End(int startSeconds) {
  text_ += "\nGUIO_End(" + std::to_string(startSeconds) + ");\n";
}

std::string TimelineWriter::SceneTable() const {
  std::string out;
  for (size_t i = 0; i < scenes_.size(); i++) {
    // A scene ends where the next one starts, and the last at the cursor, so call this after all
    // Base calls.
    int end = i + 1 < scenes_.size() ? scenes_[i + 1].startRow : cursor_;
    char line[256];
    snprintf(line, sizeof line, "%s\t%.2f\t%.2f\n", scenes_[i].name.c_str(), scenes_[i].startRow * rowMs_ / 1000.0,
             end * rowMs_ / 1000.0);
    out += line;
  }
  return out;
}
