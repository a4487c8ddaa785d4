#include "worksheets/pivot_fields.h"

#include "core/runtime_error.h"

namespace tarvik::worksheets {

void PivotFieldState::Clear() {
  fieldCount_ = 0;
  slots_ = {};
  fieldArea_ = {};
  fieldPosition_ = {};
}

int PivotFieldState::AddField() {
  if (fieldCount_ >= kMaxFields) throw core::RuntimeError(core::ErrSubscript);
  const int n = ++fieldCount_;
  setSlot(PivotFieldBar, n, n);
  for (int area : {PivotRowFields, PivotColumnFields, PivotDataField}) slots_[area][n] = 0;
  return n;
}

int PivotFieldState::CountIn(int area) const {
  int n = 0;
  while (n < kMaxFields && slots_[area][n + 1] != 0) ++n;
  return n;
}

int PivotFieldState::InsertionPoint(int area, double dropAt, const std::function<double(int)>& middleOf) const {
  const int count = CountIn(area);
  for (int p = 1; p <= count; ++p)
    if (middleOf(slots_[area][p]) >= dropAt) return p;
  return count + 1;
}

void PivotFieldState::setSlot(int area, int position, int field) {
  slots_[area][position] = static_cast<int16_t>(field);
  if (field == 0) return;
  fieldArea_[field] = static_cast<int16_t>(area);
  fieldPosition_[field] = static_cast<int16_t>(position);
}

void PivotFieldState::leave(int field) {
  const int area = fieldArea_[field];
  if (area == PivotDataField) {
    slots_[area][1] = 0;
    return;
  }
  const int count = CountIn(area);
  for (int p = fieldPosition_[field] + 1; p <= count; ++p) setSlot(area, p - 1, slots_[area][p]);
  slots_[area][count] = 0;
}

void PivotFieldState::openAt(int area, int position) {
  for (int p = CountIn(area); p >= position; --p) setSlot(area, p + 1, slots_[area][p]);
}

void PivotFieldState::appendTo(int area, int field) { setSlot(area, CountIn(area) + 1, field); }

void PivotFieldState::DropOnArea(int source, int area, int insertion) {
  if (fieldArea_[source] == area) {
    if (area == PivotDataField) return;
    const int i = fieldPosition_[source];
    const int j = insertion;
    if (j == i || j == i + 1) return;
    if (j < i) {
      for (int p = i - 1; p >= j; --p) setSlot(area, p + 1, slots_[area][p]);
      setSlot(area, j, source);
    } else {
      for (int p = i + 1; p <= j - 1; ++p) setSlot(area, p - 1, slots_[area][p]);
      setSlot(area, j - 1, source);
    }
    return;
  }
  leave(source);
  if (area == PivotDataField) {
    // the data area holds one field: the one there goes back to the field bar
    if (const int previous = slots_[PivotDataField][1]) appendTo(PivotFieldBar, previous);
    setSlot(PivotDataField, 1, source);
    return;
  }
  openAt(area, insertion);
  setSlot(area, insertion, source);
}

void PivotFieldState::DropOnField(int source, int target) {
  if (source == target) return;
  const int area = fieldArea_[target];
  if (fieldArea_[source] == area) {
    const int i = fieldPosition_[source];
    const int t = fieldPosition_[target];
    if (t < i) {
      for (int p = i - 1; p >= t; --p) setSlot(area, p + 1, slots_[area][p]);
    } else {
      for (int p = i + 1; p <= t; ++p) setSlot(area, p - 1, slots_[area][p]);
    }
    setSlot(area, t, source);
    return;
  }
  leave(source);
  if (area == PivotDataField) {
    slots_[PivotDataField][1] = 0;
    appendTo(PivotFieldBar, target);
    setSlot(PivotDataField, 1, source);
    return;
  }
  const int position = fieldPosition_[target];
  openAt(area, position);
  setSlot(area, position, source);
}

}  // namespace tarvik::worksheets
