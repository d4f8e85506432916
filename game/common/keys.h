// The stored-settings keys the game reads and writes, in one place. Each
// constant's value is the exact key string; the meaning, type and default
// of each key are written beside it.
#pragma once

#include <limits>

namespace rf::game::keys {

inline constexpr const char* Levels = "Levels";  // int: 0-based level to play; 30 = after the last
inline constexpr const char* LevelsUnlocked = "LevelsUnlocked";  // int: index i playable when i < value
inline constexpr const char* CurrentLevel = "CurrentLevel";  // int: 1-based level of the last coin objective
inline constexpr const char* Score = "Score";                // int: coin balance
inline constexpr const char* FailNumber = "FailNumber";      // int: failures since the last win
inline constexpr const char* Continue = "Continue";          // string "Yes"/"No": reloading to continue
inline constexpr const char* levelsCoin = "levelsCoin";      // int: level coins still to collect
inline constexpr const char* LevelsTime = "LevelsTime";      // int seconds: the level's time limit
inline constexpr const char* timerUI = "timerUI";            // int 0/1: countdown display shown
inline constexpr const char* FrontFlipCount = "FrontFlipCount";        // int
inline constexpr const char* BackFlipCount = "BackFlipCount";          // int
inline constexpr const char* FrontFlipRequired = "FrontFlipRequired";  // int 0/1
inline constexpr const char* BackFlipRequired = "BackFlipRequired";    // int 0/1
inline constexpr const char* BikeIndex = "BikeIndex";                  // int: bike template index (always 0)
inline constexpr const char* CustomAds = "CustomAds";            // int 0/1: cross-promotion buttons shown
inline constexpr const char* IsNext = "IsNext";                  // int 0/1
inline constexpr const char* Skip = "Skip";                      // string "Yes"/"No"
inline constexpr const char* LevelCompleted = "LevelCompleted";  // string "Yes" once a win panel is due
inline constexpr const char* LevelFailed = "LevelFailed";        // string "Yes" once a fail panel is due
inline constexpr const char* LevelPaused = "LevelPaused";        // string "Yes" once paused
inline constexpr const char* LevelSelectionLoading = "LevelSelectionLoading";  // string "Yes"/"No"
inline constexpr const char* SoundSettings = "SoundSettings";                  // int: 1 at every level set-up
inline constexpr const char* SoundVolume = "SoundVolume";                      // float 0..1
inline constexpr const char* MusicVolume = "MusicVolume";                      // float 0..1
inline constexpr const char* Soundtype = "Soundtype";                          // int 1/2: music track choice
// string: the physical key (SDL's scancode name, "Right", "Left Shift") of a
// riding control; absent: its default (Right, S, A, D, W).
inline constexpr const char* KeyAccelerate = "KeyAccelerate";
inline constexpr const char* KeyBrake = "KeyBrake";
inline constexpr const char* KeyLeanBack = "KeyLeanBack";
inline constexpr const char* KeyLeanForward = "KeyLeanForward";
inline constexpr const char* KeyJump = "KeyJump";
inline constexpr const char* PrivacyPolicy = "PrivacyPolicy";  // int 1 once consent was given
inline constexpr const char* NetworkOffFromSplash = "Network-Off-From Splash";  // int 0/1
inline constexpr const char* NetworkOffInGame = "Network-Off-InGame";           // int 0/1
// float seconds: the best winning time of level number N (1..30) is
// BestTime + N ("BestTime2" for level index 1); int: the best medal won there
// is Medal + N (0 none, 1 bronze, 2 silver, 3 gold).
inline constexpr const char* BestTime = "BestTime";
inline constexpr const char* Medal = "Medal";
inline constexpr const char* GhostOn =
    "GhostOn";  // int 0/1, default 1: the ghost of the best run rides along

// A coin balance plus `coins`, held at the largest int rather than
// overflowing: a damaged or edited store may hold any balance.
inline int addCoins(int balance, int coins) {
  constexpr int kMax = std::numeric_limits<int>::max();
  return balance > kMax - coins ? kMax : balance + coins;
}

}  // namespace rf::game::keys
