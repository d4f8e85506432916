// The level selection and level unlocking (see level_selection.h).
#include "game/frontend/level_selection.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/ads/requests.h"
#include "game/bike/sound_manager.h"
#include "game/common/config.h"
#include "game/frontend/menu_manager.h"
#include "game/common/keys.h"
#include "game/play/run_clock.h"

namespace rf::game {

// ---------------------------------------------------------------- lSelectionMenu

void lSelectionMenu::awake() {
  Instance = this;
}

void lSelectionMenu::onEnable() {
  showRecords();
}

void lSelectionMenu::showRecords() {
  static constexpr Color kMedals[] = {
      {0.80f, 0.50f, 0.24f, 1}, {0.80f, 0.83f, 0.88f, 1}, {1.0f, 0.80f, 0.15f, 1}};
  Settings& st = settings();
  const int unlocked = st.getInt(keys::LevelsUnlocked);
  for (int level = 1; level <= 30; ++level) {
    Object* b = object().findChild("Level" + std::to_string(level));
    if (!b) continue;
    const std::string n = std::to_string(level);
    const bool open = level - 1 < unlocked;
    const bool timed = open && st.hasKey(bestTimeKey(level)) && st.getFloat(bestTimeKey(level)) > 0;
    const int medal = open ? st.getInt(medalKey(level)) : 0;
    Object* best = b->findChild("LevelBest" + n);
    if (timed && !best) {
      // Along the button's bottom edge, under the level number.
      Text* t = ui::makeText(b, "LevelBest" + n, "", {0.5f, 0}, {0, 13}, {90, 22}, 18, Color::white());
      t->fontStyle = FontStyle::Bold;
      t->outlineWidth = 2;
      t->setRaycastTarget(false);
      best = &t->object();
    }
    if (best) {
      best->setActive(timed);
      if (timed) best->get<Text>()->setText(runTimeText(st.getFloat(bestTimeKey(level))));
    }
    Object* badge = b->findChild("LevelMedal" + n);
    if (medal >= 1 && medal <= 3 && !badge) {
      // A medal in the top right corner.
      Image* m =
          ui::makeImage(b, "LevelMedal" + n, {1, 1}, {-15, -15}, {24, 24}, Color::white(), Shape::Circle);
      m->borderWidth = 2;
      m->borderColor = {0.15f, 0.1f, 0.05f, 1};
      m->setRaycastTarget(false);
      badge = &m->object();
    }
    if (badge) {
      badge->setActive(medal >= 1 && medal <= 3);
      if (medal >= 1 && medal <= 3) badge->get<Image>()->setColor(kMedals[medal - 1]);
    }
  }
}

void lSelectionMenu::OnClick_level(int levelNo) {
  invoke("InvokeIntersAd", 1);
  playClickSound();
  settings().setInt(keys::Levels, levelNo);
  MenuManager::OpenMenu(Menu::LOADING, &object());
}

void lSelectionMenu::InvokeIntersAd() {
  requestAd("ShowInterstitial");
}

void lSelectionMenu::OnClick_back() {
  playClickSound();
  MenuManager::OpenMenu(Menu::MAIN_MENU, &object());
}

void lSelectionMenu::inActiveLvlSelection() {
  MenuManager::OpenMenu(Menu::MAIN_MENU, &object());
}

void lSelectionMenu::openCrossPromo(int button) {
  openConfiguredAddress(frontendConfig().levelSelectionCrossPromo(button),
                        "level selection's cross-promotion button " + std::to_string(button));
}

void lSelectionMenu::OnClick_CusomeAd1() {
  openCrossPromo(1);
}
void lSelectionMenu::OnClick_CusomeAd2() {
  openCrossPromo(2);
}
void lSelectionMenu::OnClick_CusomeAd3() {
  openCrossPromo(3);
}
void lSelectionMenu::OnClick_CusomeAd4() {
  openCrossPromo(4);
}

// ---------------------------------------------------------------- LeveUnlocking

AudioSource* LeveUnlocking::music() const {
  return object().get<AudioSource>();
}

void LeveUnlocking::awake() {
  Settings& st = settings();
  AudioSource* src = music();
  SoundManager* sm = SoundManager::Instance.get();
  if (st.hasKey(keys::Soundtype)) {
    SoundChanger = st.getInt(keys::Soundtype);
    // Choice 1 keeps the source's own clip, the track heard for 1.
    if (SoundChanger == 2 && src && sm) {
      src->setClip(sm->MenuSound1);
      src->play();
    }
  } else {
    st.setInt(keys::Soundtype, 1);
    SoundChanger = 1;
  }
  if (src) src->setVolume(st.hasKey(keys::MusicVolume) ? st.getFloat(keys::MusicVolume, 1.0f) : 1.0f);
}

void LeveUnlocking::onEnable() {
  LevelsUnlock(settings().getInt(keys::LevelsUnlocked));
}

void LeveUnlocking::start() {
  Instant = this;
  if (lvlSelectionPanel) lvlSelectionPanel->setActive(false);
  if (mainMenuPanel) mainMenuPanel->setActive(true);
}

void LeveUnlocking::LevelsUnlock(int L) {
  int n = std::min(L, static_cast<int>(LevelsLock.size()));
  for (int i = 0; i < n; ++i)
    if (LevelsLock[static_cast<size_t>(i)]) LevelsLock[static_cast<size_t>(i)]->setActive(false);
}

void LeveUnlocking::MenuSound1Change() {
  log::info("SoundChanger " + std::to_string(SoundChanger));
  AudioSource* src = music();
  SoundManager* sm = SoundManager::Instance.get();
  auto playTrack = [&](const std::shared_ptr<AudioClip>& clip) {
    if (!src) return;
    src->setClip(clip);
    src->play();
  };
  if (SoundChanger == 1) {
    log::info("SoundChanger " + std::to_string(SoundChanger));
    playTrack(sm ? sm->MenuSound1 : nullptr);
    SoundChanger = 2;
    settings().setInt(keys::Soundtype, 2);
  } else if (SoundChanger == 2) {
    log::info("SoundChanger " + std::to_string(SoundChanger));
    playTrack(sm ? sm->MenuSound2 : nullptr);
    SoundChanger = 1;
    settings().setInt(keys::Soundtype, 1);
  }
}

}  // namespace rf::game
