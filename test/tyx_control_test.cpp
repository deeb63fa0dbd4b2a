// The control builtins through the language: blocks and returns,
// break and continue, match, and the forwarders.
#include "control_fixture.h"

namespace {

class Control : public ControlTest {};

TEST_F(Control, Smoke)
{
  EXPECT_EQ(run("and 1 2"), "2") << err();
  EXPECT_EQ(run("if 0.0 then 1 else 2 end"), "2") << err();
  EXPECT_EQ(run("block :a do 1; return 2; 3 end"), "2") << err();
  EXPECT_EQ(err(), "");
}

} // namespace
