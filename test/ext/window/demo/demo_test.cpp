// The OpenGL ES demo scenes, each run in a headless OpenGL ES context
// with a scene clock set by the test, and looked at through the
// framebuffer read back.
#include "gles_context.h"
#include "started.h"
#include "window/demo/window_demo.h"

namespace {

class DemoTest : public Started {
protected:
  void SetUp () override
  {
    Started::SetUp();
    std::string why;
    ASSERT_TRUE(gl_.open(W, H, &why)) << why;
    ASSERT_TRUE(window_init(&window_, 0, 0, W, H, "demo", 1));
    window_.pixel_w = W;
    window_.pixel_h = H;
    seq_ = window_.sequence;
    sequence_init(seq_, 0, nullptr, nullptr, nullptr, nullptr, &window_);
  }

  void TearDown () override
  {
    window_clean(&window_);
    gl_.close();
    Started::TearDown();
  }

  static constexpr int W = 160;
  static constexpr int H = 120;
  GlesContext gl_;
  Window window_;
  Sequence *seq_ = nullptr;
};

TEST_F(DemoTest, TheBackgroundRunsThroughTheColoursOnceASecond)
{
  const struct {
    double t;
    Rgba colour;
  } cases[] = {
    {0, {0, 0, 0, 255}},
    {0.5, {128, 0, 0, 255}},
    {1, {255, 0, 0, 255}},
    {2.25, {191, 255, 0, 255}},
    {7.5, {128, 128, 128, 255}},
    {8, {0, 0, 0, 255}},
  };
  ASSERT_TRUE(bg_rect_load(seq_));
  for (const auto &c : cases) {
    seq_->t = c.t;
    ASSERT_TRUE(bg_rect_render(seq_));
    Image image = gl_.read();
    EXPECT_GT(image.share(0, 0, W, H, c.colour, 1), 0.999) << "t = " << c.t;
  }
  EXPECT_TRUE(bg_rect_unload(seq_));
}

TEST_F(DemoTest, ThePlayerCannotBeEntered)
{
  EXPECT_FALSE(player_load(seq_));
  EXPECT_TRUE(player_render(seq_));
  EXPECT_TRUE(player_unload(seq_));
  // A window switched to it fails at its load.
  sequence_init(seq_, 0, "player", player_load, player_render,
                player_unload, &window_);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(window_set_sequence_pos(&window_, 0));
  testing::internal::GetCapturedStdout();
}

} // namespace
