#pragma once
// The pivot window's field state: which field label stands at which
// position of which area, and the rules that move labels when one is
// dropped on an area or on another label. Labels are numbered 1 to
// FieldCount; within an area they stand at positions 1, 2, 3 ... without
// gaps; the data area holds one label at most.

#include <array>
#include <cstdint>
#include <functional>

namespace tarvik::worksheets {

enum PivotArea : int { PivotFieldBar = 0, PivotRowFields = 1, PivotColumnFields = 2, PivotDataField = 3 };

class PivotFieldState {
 public:
  static constexpr int kMaxFields = 255;

  // No labels.
  void Clear();
  // One more label, placed at the end of the field bar; its number. The
  // 256th raises the run-time error "Subscript out of range".
  int AddField();

  int FieldCount() const { return fieldCount_; }
  // AreaSlots(area, position): the label there, 0 for none.
  int AreaSlots(int area, int position) const { return slots_[area][position]; }
  int FieldArea(int field) const { return fieldArea_[field]; }
  int FieldPosition(int field) const { return fieldPosition_[field]; }
  // The labels of an area in position order stop at its first empty slot.
  int CountIn(int area) const;

  // Where a drop at `dropAt` inserts into the area: the position of the
  // first label whose middle (`middleOf(label)`, along the area) is at or
  // beyond it, else the first empty position.
  int InsertionPoint(int area, double dropAt, const std::function<double(int)>& middleOf) const;

  // A label dropped on an area label, at the insertion point found there.
  void DropOnArea(int source, int area, int insertion);
  // A label dropped on another label.
  void DropOnField(int source, int target);

 private:
  void setSlot(int area, int position, int field);
  // The source leaves its area; the labels after it close the gap.
  void leave(int field);
  // The labels of an area from `position` on move one position on.
  void openAt(int area, int position);
  void appendTo(int area, int field);

  int16_t fieldCount_ = 0;
  std::array<std::array<int16_t, kMaxFields + 1>, 4> slots_{};
  std::array<int16_t, kMaxFields + 1> fieldArea_{};
  std::array<int16_t, kMaxFields + 1> fieldPosition_{};
};

}  // namespace tarvik::worksheets
