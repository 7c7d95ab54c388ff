// Writing a timeline script in rows of the music: every cut, layer and action lands on a row.
#pragma once
#include <string>
#include <vector>

class TimelineWriter {
 public:
  // rowMs: milliseconds per row of the module.
  explicit TimelineWriter(double rowMs);

  void Comment(const std::string& text);
  // Starts a named scene for the running-order table.
  void Scene(const std::string& name);
  // A base sequence of `rows` rows, laid after the previous one.
  void Base(const char* name, int rows, int delayRows = 0, int lengthRows = 0);
  // A layer sequence from `offsetRows` after the last base sequence's start.
  void Layer(const char* name, int layer, int offsetRows, int rows, int lengthRows = 0, int delayRows = 0);
  // An action `offsetRows` after the last base sequence's start.
  void Action(const char* name, int offsetRows = 0);
  void End(int startSeconds = 0);

  int CursorRow() const { return cursor_; }
  const std::string& Text() const { return text_; }
  // "scene<TAB>start s<TAB>end s" lines.
  std::string SceneTable() const;

 private:
  // The shortest number text that the script reader turns into exactly `ms` milliseconds.
  std::string Seconds(int rows) const;
  double rowMs_;
  int cursor_ = 0, baseStart_ = 0;
  std::string text_;
  struct SceneMark {
    std::string name;
    int startRow;
  };
  std::vector<SceneMark> scenes_;
};
