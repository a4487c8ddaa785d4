#pragma once
// The schema editors (sequence, synonym, view, materialized view) on the
// editors' fixture.

#include "core/globals.h"
#include "editors/editor_fixture.h"
#include "editors/schema/frm_sequence.h"

namespace tarvik::test {

class SchemaEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    editors::RegisterSchemaWindows();
  }
};

}  // namespace tarvik::test
