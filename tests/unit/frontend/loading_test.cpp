// The loading screens' progress bar: frame by frame, its text and its one
// interstitial request.
#include "game/frontend/loading.h"
#include "engine/ui/ui.h"
#include "tests/unit/frontend/fixture.h"

namespace rf::test {
namespace {

using game::roundHalfEven;

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const std::pair<float, int> cases[] = {{0.5f, 0}, {1.5f, 2},    {2.5f, 2},  {3.5f, 4},  {2.4f, 2},
                                         {2.6f, 3}, {99.5f, 100}, {100, 100}, {-0.5f, 0}, {-1.5f, -2}};
  for (auto [v, want] : cases) EXPECT_EQ(roundHalfEven(v), want) << v;
}

class LoadingBar : public FrontendTest {
 protected:
  void SetUp() override {
    FrontendTest::SetUp();
    Object* canvas = ui::makeCanvas("Canvas");
    slider_ = ui::makeSlider(canvas, "slider", {0.5f, 0.5f}, {}, {400, 30}, 0, 100, 37);
    text_ = ui::makeText(canvas, "percentageText", "", {0.5f, 0.5f}, {0, -50}, {200, 40});
    bar_ = canvas->add<game::LoadingAd>();
    bar_->slider = slider_;
    bar_->percentageText = text_;
  }
  Slider* slider_;
  Text* text_;
  game::LoadingAd* bar_;
};

TEST_F(LoadingBar, MovesPerFrameAndRequestsOneInterstitialPastForty) {
  frames(1);  // first frame: the bar goes to 0 and the routine waits a frame
  EXPECT_FLOAT_EQ(slider_->value(), 0);
  EXPECT_TRUE(bar_->ad);
  EXPECT_EQ(text_->text(), "");
  frames(1);
  EXPECT_EQ(text_->text(), "0%");
  frames(20);  // 21 updates: 20 * 0.05
  EXPECT_EQ(text_->text(), "1%");

  const std::string request = "ShowInterstitial requested";
  frames(770);  // about 791 updates: progress near 39.5
  EXPECT_EQ(log_.count(request), 0u);
  frames(20);
  EXPECT_EQ(log_.count(request), 1u);
  EXPECT_FALSE(bar_->ad);
  frames(1300);  // well past 100: the routine has ended
  EXPECT_EQ(log_.count(request), 1u);
  EXPECT_EQ(text_->text(), "100%");
  EXPECT_EQ(Engine::get().liveRoutines(), 0u);
}

TEST_F(LoadingBar, TextShowsTheClampedValue) {
  const std::pair<float, const char*> cases[] = {
      {150, "100%"}, {-5, "0%"}, {12.5f, "12%"}, {13.5f, "14%"}, {40.04f, "40%"}};
  for (auto [v, want] : cases) {
    bar_->UpdateSlider(v);
    EXPECT_EQ(text_->text(), want) << v;
  }
}

}  // namespace
}  // namespace rf::test
